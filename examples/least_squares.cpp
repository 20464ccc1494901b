// Levelling: the heights of four points from six measurements that do not quite agree.

#include <norv/norv.h>

#include <cmath>
#include <cstdio>

int main() {
  // One row per measurement: the height of point 0, then five differences between two points.
  const int rows[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
  const int columns[] = {0, 1, 0, 2, 1, 3, 2, 3, 0, 2, 0};
  const double values[] = {1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1};
  double measured[] = {100.00, 1.02, 1.99, -0.51, 2.48, 3.03};
  const NorvMatrix_Double A = NorvConvertFromCoordinate(6, 4, 11, 1, {}, rows, columns, values);

  double heights[4] = {};
  const NorvOpaqueFactorization_Double qr = NorvFactor(NorvFactorizationHouseholderQR, A);
  if (qr.statusCode == NorvStatusSuccess)
    NorvSolve(qr, DenseVector_Double{6, measured}, {4, heights});
  for (int j = 0; j < 4; ++j) std::printf("point %d lies at %.3f\n", j, heights[j]);

  // What is left of the measurements is orthogonal to the columns of A.
  double gradient[4];
  NorvMultiplyAdd(-1, A, {4, heights}, {6, measured});
  NorvMultiply(NorvGetTranspose(A), {6, measured}, {4, gradient});
  const double size = std::hypot(std::hypot(gradient[0], gradient[1]), gradient[2], gradient[3]);
  std::printf("|A^T (b - A x)| = %.1e\n", size);

  NorvCleanup(qr);
  NorvCleanup(A);
  return size < 1e-10 ? 0 : 1;
}
