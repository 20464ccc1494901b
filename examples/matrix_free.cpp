// Solves -u'' = 1 on (0, 1) with u(0) = u(1) = 0 by conjugate gradient, without ever storing the
// matrix: a lambda applies the finite-difference stencil.

#include <norv/norv.h>

#include <cstdio>
#include <vector>

int main() {
  const int n = 99;
  const double h = 1.0 / (n + 1);

  // Conjugate gradient only ever asks for y = A x, so the first two arguments can be ignored.
  const auto laplacian = [h](bool, CBLAS_TRANSPOSE, DenseVector_Double x, DenseVector_Double y) {
    for (int i = 0; i < x.count; ++i) {
      const double left = i > 0 ? x.values[i - 1] : 0;
      const double right = i + 1 < x.count ? x.values[i + 1] : 0;
      y.values[i] = (2 * x.values[i] - left - right) / (h * h);
    }
  };

  // Without an errorHandler, reaching the iteration limit would stop the process.
  const NorvIterativeMethod method = NorvConjugateGradient({
      .errorHandler = [](const char* message) { std::fputs(message, stderr); },
      .iterationLimit = 200,
      .statusHandler = [](const char* line) { std::fputs(line, stdout); },
  });

  std::vector<double> f(n, 1.0);
  std::vector<double> u(n, 0.0);  // The starting guess.
  const NorvIterationStatus status =
      NorvSolve(method, laplacian, DenseVector_Double{n, f.data()}, {n, u.data()});
  if (status != NorvIterationAllConverged) return 1;
  std::printf("u(1/2) = %g; the exact value is 0.125\n", u[n / 2]);
}
