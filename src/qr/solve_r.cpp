#include "qr/solve_r.h"

#include "core/dense_operand.h"
#include "dense/blas.h"

namespace norv {
namespace {

// The rows of X for a front's columns, as a packed panel in the workspace.
template <Element T>
MatrixView<T> Gather(OperandView<T> x, std::span<const int32_t> rows, Carver workspace) {
  const auto elements = workspace.take<T>(CheckedSize(rows.size()) * x.columns(), alignof(T));
  const MatrixView<T> panel(elements, int(rows.size()), x.columns());
  for (int j = 0; j < panel.columns(); ++j) {
    for (int i = 0; i < panel.rows(); ++i) panel(i, j) = x(rows[i], j);
  }
  return panel;
}

template <Element T>
void Scatter(MatrixView<T> panel, std::span<const int32_t> rows, OperandView<T> x) {
  for (int j = 0; j < panel.columns(); ++j) {
    for (int i = 0; i < panel.rows(); ++i) x(rows[i], j) = panel(i, j);
  }
}

}  // namespace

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
