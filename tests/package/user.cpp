/*
 * Multiplies diag(2, 4) by (1, 2) with factor 2 and exits with 0 only for (4, 16).
 */
#include <norv/norv.h>

int main() {
  const int rows[] = {0, 1};
  const double values[] = {2, 4};
  const NorvMatrix_Double A = NorvConvertFromCoordinate(2, 2, 2, 1, {}, rows, rows, values);
  double x[] = {1, 2};
  double y[2];
  NorvMultiply(2, A, {2, x}, {2, y});
  NorvCleanup(A);
  return y[0] == 4 && y[1] == 16 ? 0 : 1;
}
