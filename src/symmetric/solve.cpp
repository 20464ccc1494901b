#include "symmetric/solve.h"

#include "core/attributes.h"
#include "core/carver.h"
#include "core/dense_operand.h"
#include "core/row_scaling.h"
#include "dense/trapezoid.h"
#include "platform/blas_threads.h"
#include "platform/instruction_set.h"
#include "platform/prefetch.h"
#include "symmetric/strip_substitution.h"
#include "symmetric/supernode_view.h"

#include <optional>
#include <tuple>

namespace norv {
namespace {

// The rows of X that the node's rows stand for, as a panel in the workspace.
template <Element T>
MatrixView<T> Gather(const SupernodeView<T>& node, const OperandView<T>& x,
                     std::span<T> workspace) {
  const MatrixView<T> panel(workspace, node.rows(), x.columns());
  for (int j = 0; j < x.columns(); ++j)
    node.forEachRow(0, panel.rows(), [&](int r, int i) { panel(r, j) = x(i, j); });
  return panel;
}

// Puts back such a panel, or its first rows.
template <Element T>
void Scatter(const SupernodeView<T>& node, MatrixView<T> panel, const OperandView<T>& x) {
  for (int j = 0; j < x.columns(); ++j)
    node.forEachRow(0, panel.rows(), [&](int r, int i) { x(i, j) = panel(r, j); });
}

template <Element T>
bool IsWorthAPanel(const SupernodeView<T>& node, int rightHandSides) {
  return int64_t{node.eliminated()} * rightHandSides > 2 * kStripWidth;
}

// The processor does not foresee the jumps within and between small supernodes, and a sweep would
// spend half of its time waiting for them. So each is asked for a few steps early.
constexpr int kLookAhead = 4;

template <Element T>
void PrefetchColumns(const SymmetricFactor<T>& factor, int s) {
  if (!InRange(s, factor.symbolic.supernodeCount)) return;
  const SupernodeView<T> node = factor.node(s);
  platform::Prefetch(std::span(node.values().data(), size_t(node.rows()) * node.width()));
  platform::Prefetch(node.pivotIndices());
  platform::Prefetch(node.rowsBelow());
}

template <Element T>
void PrefetchPivots(const SymmetricFactor<T>& factor, int s) {
  if (!InRange(s, factor.symbolic.supernodeCount)) return;
  const SupernodeView<T> node = factor.node(s);
  platform::Prefetch(node.diagonalPairs());
  platform::Prefetch(node.pivotIndices());
}

template <Element T>
CBLAS_DIAG DiagonalOf(const SymmetricFactor<T>& factor) {
  return factor.isCholesky() ? CblasNonUnit : CblasUnit;
}

}  // namespace

template <Element T>
NORV_FLATTEN void SolveSupernodalForward(const NorvOpaqueFactorization<T>& factored,
                                         const DenseMatrix<T>& x, std::span<T> workspace) {
  const SymmetricFactor<T> factor(factored);
  const OperandView<T> operand = x;
  for (int s = 0; s < factor.symbolic.supernodeCount; ++s) {
    PrefetchColumns(factor, s + kLookAhead);
    const SupernodeView<T> node = factor.node(s);
    if (IsWorthAPanel(node, operand.columns())) {
      const MatrixView<T> panel = Gather(node, operand, workspace);
      dense::TrapezoidForward(DiagonalOf(factor), node.factorColumns(), panel);
      Scatter(node, panel, operand);
    } else {
      for (int j = 0; j < operand.columns(); ++j)
        SubstituteForward(node, DiagonalOf(factor), operand.column(j));
    }
  }
}

template <Element T>
NORV_FLATTEN void SolveBlockDiagonal(const NorvOpaqueFactorization<T>& factored,
                                     const DenseMatrix<T>& x) {
  const SymmetricFactor<T> factor(factored);
  if (factor.isCholesky()) return;
  const OperandView<T> operand = x;
  for (int s = 0; s < factor.symbolic.supernodeCount; ++s) {
    PrefetchPivots(factor, s + 2 * kLookAhead);
    const SupernodeView<T> node = factor.node(s);
    const std::span<const int32_t> rows = node.pivotIndices();
    node.diagonal().forEachPivot(
        [&](int k, Real<T> d) {
          for (int j = 0; j < operand.columns(); ++j) operand(rows[k], j) /= d;
        },
        [&](int k, const Pivot2x2<T>& d) {
          const Pivot2x2<T> inverse = d.inverse();
          for (int j = 0; j < operand.columns(); ++j) {
            T& x1 = operand(rows[k], j);
            T& x2 = operand(rows[k + 1], j);
            std::tie(x1, x2) = inverse.timesColumn(x1, x2);
          }
        });
  }
}

template <Element T>
NORV_FLATTEN void SolveSupernodalBackward(const NorvOpaqueFactorization<T>& factored,
                                          const DenseMatrix<T>& x, std::span<T> workspace) {
  const SymmetricFactor<T> factor(factored);
  const OperandView<T> operand = x;
  for (int s = factor.symbolic.supernodeCount - 1; s >= 0; --s) {
    PrefetchColumns(factor, s - kLookAhead);
    const SupernodeView<T> node = factor.node(s);
    if (IsWorthAPanel(node, operand.columns())) {
      const MatrixView<T> panel = Gather(node, operand, workspace);
      dense::TrapezoidBackward(DiagonalOf(factor), node.factorColumns(), panel);
      Scatter(node, panel.rowBlock(0, node.eliminated()), operand);
    } else {
      for (int j = 0; j < operand.columns(); ++j)
        SubstituteBackward(node, DiagonalOf(factor), operand.column(j));
    }
  }
}

template <Element T>
void SolveSymmetric(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>* b,
                    const DenseMatrix<T>& x, std::span<std::byte> workspace) {
  const SymmetricFactor<T> factor(factored);
  const std::span<T> panels = Carver(workspace).take<T>(workspace.size() / sizeof(T), alignof(T));
  std::optional<platform::SerialBlasScope> serialBlas;
  if (factor.symbolic.threadCount < 2) serialBlas.emplace();

  // A is its own adjoint, so only a plain transpose is another matrix: conj(A).
  const bool conjugated = IsPlainComplexTranspose(factored.attributes);

  ApplyScaling(factor.storage.scaling, factor.symbolic.ignoreMask, b, x);
  if (conjugated) Conjugate(x);
  SolveSupernodalForward(factored, x, panels);
  SolveBlockDiagonal(factored, x);
  SolveSupernodalBackward(factored, x, panels);
  if (conjugated) Conjugate(x);
  ApplyScaling(factor.storage.scaling, factor.symbolic.ignoreMask, nullptr, x);
}

#define NORV_INSTANTIATE(T, Suffix)                                                               \
  template void SolveSymmetric(const NorvOpaqueFactorization<T>&, const DenseMatrix<T>*,          \
                               const DenseMatrix<T>&, std::span<std::byte>);                      \
  template void SolveSupernodalForward(const NorvOpaqueFactorization<T>&, const DenseMatrix<T>&,  \
                                       std::span<T>);                                             \
  template void SolveBlockDiagonal(const NorvOpaqueFactorization<T>&, const DenseMatrix<T>&);     \
  template void SolveSupernodalBackward(const NorvOpaqueFactorization<T>&, const DenseMatrix<T>&, \
                                        std::span<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
