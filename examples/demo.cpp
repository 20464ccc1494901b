// Builds a small symmetric matrix from its entries and multiplies a vector by it.

#include <norv/norv.h>

#include <cstdio>

int main() {
  const int rows[] = {0, 1, 1, 2, 2};
  const int columns[] = {0, 0, 1, 1, 2};
  const double values[] = {2, -1, 2, -1, 2};
  const NorvMatrix_Double A = NorvConvertFromCoordinate(
      3, 3, 5, 1, {.lowerTriangle = true, .kind = NorvSymmetric}, rows, columns, values);

  double x[] = {1, 2, 3};
  double y[3];
  NorvMultiply(2, A, {3, x}, {3, y});
  std::printf("2 A x = (%g, %g, %g)\n", y[0], y[1], y[2]);
  NorvCleanup(A);
}
