#include "symmetric/solve.h"

#include "core/attributes.h"
#include "core/carver.h"
#include "core/dense_operand.h"
#include "core/row_scaling.h"
#include "dense/blas.h"
#include "platform/blas_threads.h"
#include "symmetric/supernode_view.h"

#include <optional>
#include <tuple>

namespace norv {
namespace {

// Calls visit(panel(r, j), x(i, j)) for each row r of the panel, where i is the matrix index of the
// node's row r.
template <Element T>
void ForEachNodeRow(const SupernodeView<T>& node, MatrixView<T> panel, const OperandView<T>& x,
                    int first, auto visit) {
  const std::span<const int32_t> pivots = node.pivotIndices();
  const std::span<const int32_t> below = node.rowsBelow();
  const int width = std::min(node.width(), panel.rows());
  for (int j = 0; j < panel.columns(); ++j) {
    for (int r = first; r < width; ++r) visit(panel(r, j), x(pivots[r], j));
    for (int r = width; r < panel.rows(); ++r) visit(panel(r, j), x(below[r - width], j));
  }
}

constexpr auto kGather = [](auto& local, auto global) { local = global; };
constexpr auto kScatter = [](auto local, auto& global) { global = local; };
constexpr auto kSubtract = [](auto local, auto& global) { global -= local; };

template <Element T>
CBLAS_DIAG DiagonalOf(const SymmetricFactor<T>& factor) {
  return factor.isCholesky() ? CblasNonUnit : CblasUnit;
}

}  // namespace

template <Element T>
void SolveSupernodalForward(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>& x,
                            std::span<T> workspace) {
  const SymmetricFactor<T> factor(factored);
  const OperandView<T> operand = x;
  for (int s = 0; s < factor.symbolic.supernodeCount; ++s) {
    const SupernodeView<T> node = factor.node(s);
    if (node.eliminated() == 0) continue;
    const MatrixView<T> panel(workspace, node.rows(), operand.columns());
    const auto [l11, l21] = node.factorColumns().splitRows(node.eliminated());
    const auto [x1, x2] = panel.splitRows(node.eliminated());
    ForEachNodeRow(node, x1, operand, 0, kGather);
    dense::Trsm(CblasLeft, CblasLower, CblasNoTrans, DiagonalOf(factor), l11, x1);
    dense::Gemm(CblasNoTrans, CblasNoTrans, 1, l21, x1, 0, x2);
    ForEachNodeRow(node, x1, operand, 0, kScatter);
    ForEachNodeRow(node, panel, operand, x1.rows(), kSubtract);
  }
}

template <Element T>
void SolveBlockDiagonal(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>& x) {
  const SymmetricFactor<T> factor(factored);
  if (factor.isCholesky()) return;
  const OperandView<T> operand = x;
  for (int s = 0; s < factor.symbolic.supernodeCount; ++s) {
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
void SolveSupernodalBackward(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>& x,
                             std::span<T> workspace) {
  const SymmetricFactor<T> factor(factored);
  const OperandView<T> operand = x;
  for (int s = factor.symbolic.supernodeCount - 1; s >= 0; --s) {
    const SupernodeView<T> node = factor.node(s);
    if (node.eliminated() == 0) continue;
    const MatrixView<T> panel(workspace, node.rows(), operand.columns());
    const auto [l11, l21] = node.factorColumns().splitRows(node.eliminated());
    const auto [x1, x2] = panel.splitRows(node.eliminated());
    ForEachNodeRow(node, panel, operand, 0, kGather);
    dense::Gemm(kAdjoint<T>, CblasNoTrans, -1, l21, x2, 1, x1);
    dense::Trsm(CblasLeft, CblasLower, kAdjoint<T>, DiagonalOf(factor), l11, x1);
    ForEachNodeRow(node, x1, operand, 0, kScatter);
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
