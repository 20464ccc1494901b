// Newton's method for -u'' + u^3 = 10 on (0, 1), with u = 0 at both ends. Every Jacobian has the
// same pattern, so it is analysed once, and each step only refactors into the same storage.

#include <norv/norv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

int main() {
  const int n = 1000;
  const double stiffness = (n + 1.0) * (n + 1.0);

  // The lower triangle of the Laplacian, in compressed columns with the diagonal first.
  std::vector<int64_t> pointers = {0};
  std::vector<int> rows;
  std::vector<double> laplacian;
  for (int j = 0; j < n; ++j) {
    for (int i = j; i < std::min(j + 2, n); ++i) {
      rows.push_back(i);
      laplacian.push_back(i == j ? 2 * stiffness : -stiffness);
    }
    pointers.push_back(std::ssize(rows));
  }
  const NorvMatrixStructure pattern = {
      n, n, pointers.data(), rows.data(), {.lowerTriangle = true, .kind = NorvSymmetric}};
  std::vector<double> jacobian = laplacian;
  const NorvMatrix_Double L = {pattern, laplacian.data()};
  const NorvMatrix_Double J = {pattern, jacobian.data()};

  const NorvOpaqueSymbolicFactorization analysis = NorvFactor(NorvFactorizationLLT, pattern);
  NorvOpaqueFactorization_Double factor = NorvFactor(analysis, J);
  NorvCleanup(analysis);  // The factorization keeps a reference of its own.

  std::vector<double> u(n), step(n);
  double change = 1;
  for (int k = 1; k <= 20 && change > 1e-9 && factor.statusCode == NorvStatusSuccess; ++k) {
    for (int i = 0; i < n; ++i) step[i] = 10 - std::pow(u[i], 3);
    NorvMultiplyAdd(-1, L, {n, u.data()}, {n, step.data()});
    NorvSolve(factor, {n, step.data()});

    change = 0;
    for (int i = 0; i < n; ++i) {
      u[i] += step[i];
      change = std::max(change, std::abs(step[i]));
      jacobian[pointers[i]] = 2 * stiffness + 3 * u[i] * u[i];
    }
    NorvRefactor(J, &factor);
    std::printf("step %d changes u by %.1e\n", k, change);
  }
  NorvCleanup(factor);
  return change <= 1e-9 ? 0 : 1;
}
