// A lower triangular matrix is the product L_1 L_2 ... of its groups of columns, each set into an
// identity matrix. So L X takes the groups from the last to the first and L^H X from the first to
// the last, and neither needs a second copy of X. The fronts of QR hold such groups of R^H.

#include "subfactor/products.h"

#include "dense/blas.h"
#include "qr/front_panel.h"
#include "symmetric/supernode_panel.h"

#include <algorithm>
#include <tuple>

namespace norv {
namespace {

void ForEachColumnGroup(int count, bool adjoint, auto visit) {
  for (int k = 0; k < count; ++k) visit(adjoint ? k : count - 1 - k);
}

// X = [L11 0; L21 I] X, or the same with its adjoint. Returns the leading rows that have changed.
template <Element T>
MatrixView<T> MultiplyGroup(bool adjoint, CBLAS_DIAG diagonal, ConstMatrixView<T> l,
                            MatrixView<T> x) {
  const auto [l11, l21] = l.splitRows(l.columns());
  const auto [x1, x2] = x.splitRows(l.columns());
  if (adjoint) {
    dense::Trmm(CblasLeft, CblasLower, kAdjoint<T>, diagonal, l11, x1);
    dense::Gemm(kAdjoint<T>, CblasNoTrans, 1, l21, x2, 1, x1);
    return x1;
  }
  dense::Gemm(CblasNoTrans, CblasNoTrans, 1, l21, x1, 1, x2);
  dense::Trmm(CblasLeft, CblasLower, CblasNoTrans, diagonal, l11, x1);
  return x;
}

}  // namespace

template <Element T>
void MultiplyLower(const SymmetricFactor<T>& factor, bool adjoint, const DenseMatrix<T>& x,
                   std::span<T> workspace) {
  ForEachColumnGroup(factor.symbolic.supernodeCount, adjoint, [&](int s) {
    const SupernodeView<T> node = factor.node(s);
    if (node.eliminated() == 0) return;
    const MatrixView<T> panel = Gather<T>(node, x, workspace);
    int changed = 0;  // Rows of the panel, from the first on.
    node.forEachFactorGroup(!adjoint, [&](int first, MatrixView<T> l) {
      const MatrixView<T> rows =
          MultiplyGroup(adjoint, factor.diagonalOfL(), l, panel.trailing(first, 0));
      changed = std::max(changed, first + rows.rows());
    });
    Scatter<T>(node, panel.rowBlock(0, changed), x);
  });
}

template <Element T>
void MultiplyBlockDiagonal(const SymmetricFactor<T>& factor, const DenseMatrix<T>& x) {
  const OperandView<T> operand = x;
  for (int s = 0; s < factor.symbolic.supernodeCount; ++s) {
    const SupernodeView<T> node = factor.node(s);
    const std::span<const int32_t> rows = node.pivotIndices();
    for (int j = 0; j < operand.columns(); ++j) {
      const auto at = [&](int k) -> T& { return operand(rows[k], j); };
      node.diagonal().forEachPivot([&](int k, Real<T> d) { at(k) *= PivotValue(d); },
                                   [&](int k, const Pivot2x2<T>& d) {
                                     std::tie(at(k), at(k + 1)) = d.timesColumn(at(k), at(k + 1));
                                   });
    }
  }
}

template <Element T>
void MultiplyR(const QRFactor<T>& factor, bool adjoint, const DenseMatrix<T>& x, Carver workspace) {
  ForEachColumnGroup(factor.frontCount(), !adjoint, [&](int f) {
    const QRFrontView<T> front = factor.front(f);
    const MatrixView<T> panel = Gather<T>(x, front.matrixColumns(), workspace);
    Scatter<T>(MultiplyGroup(!adjoint, CblasNonUnit, front.rAdjoint(), panel),
               front.matrixColumns(), x);
  });
}

#define NORV_INSTANTIATE(T, Suffix)                                                      \
  template void MultiplyLower(const SymmetricFactor<T>&, bool, const DenseMatrix<T>&,    \
                              std::span<T>);                                             \
  template void MultiplyBlockDiagonal(const SymmetricFactor<T>&, const DenseMatrix<T>&); \
  template void MultiplyR(const QRFactor<T>&, bool, const DenseMatrix<T>&, Carver);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
