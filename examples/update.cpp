// A pipe carries a dye downstream while it diffuses. Opening a drain changes one entry of the
// matrix, so the LU factorization is updated rather than computed again.

#include <norv/norv.h>

#include <algorithm>
#include <cstdio>
#include <vector>

int main() {
  const int n = 1000;
  std::vector<int64_t> pointers = {0};
  std::vector<int> rows;
  std::vector<double> values;
  for (int j = 0; j < n; ++j) {
    for (int i = std::max(j - 1, 0); i < std::min(j + 2, n); ++i) {
      rows.push_back(i);
      values.push_back(i == j ? 2 : i > j ? -1.5 : -0.5);
    }
    pointers.push_back(std::ssize(rows));
  }
  const NorvMatrix_Double A = {{n, n, pointers.data(), rows.data()}, values.data()};
  NorvOpaqueFactorization_Double factor = NorvFactor(NorvFactorizationLUAuto, A);

  double downstream = 1;
  for (const int drain : {200, 400, 600}) {
    values[pointers[drain] + 1] += 1;
    const int changed[] = {drain, drain};
    NorvUpdateFactor(0, &factor, 1, changed, A);
    if (factor.statusCode != NorvStatusSuccess) break;

    std::vector<double> dye(n);
    dye[0] = 1.5;
    NorvSolve(factor, {n, dye.data()});
    downstream = dye[800];
    std::printf("with a drain at %d, %.3f of the dye gets through\n", drain, downstream);
  }
  NorvCleanup(factor);
  return downstream < 0.13 ? 0 : 1;
}
