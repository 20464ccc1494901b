#include "qr/solve_r.h"

#include "dense/blas.h"
#include "qr/front_panel.h"

namespace norv {

template <Element T>
void SolveR(const QRFactor<T>& factor, const DenseMatrix<T>& x, Carver workspace) {
  for (int f = factor.frontCount() - 1; f >= 0; --f) {
    const QRFrontView<T> front = factor.front(f);
    const auto [l1, l2] = front.rAdjoint().splitRows(front.pivots());
    const auto [x1, x2] = Gather<T>(x, front.matrixColumns(), workspace).splitRows(front.pivots());
    dense::Gemm(kAdjoint<T>, CblasNoTrans, -1, l2, x2, 1, x1);
    dense::Trsm(CblasLeft, CblasLower, kAdjoint<T>, CblasNonUnit, l1, x1);
    Scatter<T>(x1, front.pivotColumns(), x);
  }
}

template <Element T>
void SolveRAdjoint(const QRFactor<T>& factor, const DenseMatrix<T>& x, Carver workspace) {
  for (int f = 0; f < factor.frontCount(); ++f) {
    const QRFrontView<T> front = factor.front(f);
    const auto [l1, l2] = front.rAdjoint().splitRows(front.pivots());
    const MatrixView<T> panel = Gather<T>(x, front.matrixColumns(), workspace);
    const auto [x1, x2] = panel.splitRows(front.pivots());
    dense::Trsm(CblasLeft, CblasLower, CblasNoTrans, CblasNonUnit, l1, x1);
    dense::Gemm(CblasNoTrans, CblasNoTrans, -1, l2, x1, 1, x2);
    Scatter<T>(panel, front.matrixColumns(), x);
  }
}

#define NORV_INSTANTIATE(T, Suffix)                                        \
  template void SolveR(const QRFactor<T>&, const DenseMatrix<T>&, Carver); \
  template void SolveRAdjoint(const QRFactor<T>&, const DenseMatrix<T>&, Carver);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
