#include <norv/norv.h>

#include <cstdio>

int main() {
  // The lower triangle of [2 -1 0; -1 2 -1; 0 -1 2], entry by entry.
  const int rows[] = {0, 1, 1, 2, 2};
  const int columns[] = {0, 0, 1, 1, 2};
  const double values[] = {2, -1, 2, -1, 2};
  const NorvMatrix_Double A = NorvConvertFromCoordinate(
      3, 3, 5, 1, {.lowerTriangle = true, .kind = NorvSymmetric}, rows, columns, values);

  const NorvOpaqueFactorization_Double factor = NorvFactor(NorvFactorizationLLT, A);
  if (factor.statusCode == NorvStatusSuccess) {
    double x[] = {0, 0, 4};  // The right-hand side, overwritten by the solution.
    NorvSolve(factor, {3, x});
    std::printf("x = (%g, %g, %g)\n", x[0], x[1], x[2]);  // x = (1, 2, 3)
  }
  NorvCleanup(factor);
  NorvCleanup(A);
  return factor.statusCode;
}
