// The sweeps visit the supernodes in order, or in reverse. One with little work is solved in place
// (strip_substitution.h); any other gathers its rows of X into a panel for the dense routines.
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
#include "symmetric/supernode_panel.h"

#include <optional>
#include <tuple>

namespace norv {
namespace {

// Compares the unknowns to solve for with 2 * 8 = 16. Eight columns with two right-hand sides give
// exactly 16 and are solved in place; nine give 18 and get a panel. The product is formed in 64
// bits so that it cannot overflow an int.
template <Element T>
bool IsWorthAPanel(const SupernodeView<T>& node, int rightHandSides) {
  return int64_t{node.eliminated()} * rightHandSides > 2 * kStripWidth;
}

// The processor does not foresee the jumps within and between small supernodes, and a sweep would
// spend half of its time waiting for them. So each is asked for a few steps early.
constexpr int kLookAhead = 4;

template <Element T>
void PrefetchColumns(const SymmetricFactor<T>& factor, int s) {
  // The sweeps pass s plus or minus the look-ahead without checking, so near either end the index
  // falls outside and there is nothing to fetch.
  if (!InRange(s, factor.symbolic.supernodeCount)) return;
  const SupernodeView<T> node = factor.node(s);
  // Each group is one contiguous run of rows * columns elements, so a single span covers it, be it
  // in place or apart.
  node.forEachFactorGroup(false, [](int, MatrixView<T> l) {
    platform::Prefetch(std::span(l.data(), size_t(l.rows()) * l.columns()));
  });
  platform::Prefetch(node.pivotIndices());
  platform::Prefetch(node.rowsBelow());
}

// The block diagonal needs only D and the row indices, not L. For types that keep D on the
// diagonal of the values, the span of pairs is empty.
template <Element T>
void PrefetchPivots(const SymmetricFactor<T>& factor, int s) {
  if (!InRange(s, factor.symbolic.supernodeCount)) return;
  const SupernodeView<T> node = factor.node(s);
  platform::Prefetch(node.diagonalPairs());
  platform::Prefetch(node.pivotIndices());
}

}  // namespace

// Runs upwards because a supernode subtracts its share from the rows below it, which must be
// complete before the supernodes that own those rows are solved.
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
      // A second group starts at row `first` of the node, so the panel drops as many rows to line
      // up with it. With 10 rows, 3 columns in place and 2 apart, the second visit has first = 3,
      // a 7 by 2 block l and panel rows 3 to 9.
      node.forEachFactorGroup(false, [&](int first, MatrixView<T> l) {
        dense::TrapezoidForward(factor.diagonalOfL(), l, panel.trailing(first, 0));
      });
      // All rows go back, since those below the pivots now hold updates for later supernodes.
      Scatter(node, panel, operand);
    } else {
      for (int j = 0; j < operand.columns(); ++j)
        SubstituteForward(node, factor.diagonalOfL(), operand.column(j));
    }
  }
}

// Each pivot touches only the rows of its own columns, so the supernodes are independent here and
// their order does not matter to the result.
template <Element T>
NORV_FLATTEN void SolveBlockDiagonal(const NorvOpaqueFactorization<T>& factored,
                                     const DenseMatrix<T>& x) {
  const SymmetricFactor<T> factor(factored);
  // In Cholesky the diagonal belongs to L and the two sweeps divide by it; node.diagonal() is not
  // meant for that type.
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
          // Inverted once and applied to every right-hand side. The two rows need not be
          // neighbours in X, as rows[] maps each one separately. Both new values are computed
          // before either is stored, because each depends on both old ones.
          const Pivot2x2<T> inverse = d.inverse();
          for (int j = 0; j < operand.columns(); ++j) {
            T& x1 = operand(rows[k], j);
            T& x2 = operand(rows[k + 1], j);
            std::tie(x1, x2) = inverse.timesColumn(x1, x2);
          }
        });
  }
}

// Runs downwards, as L^H makes the unknowns of a supernode depend on its rows below, which later
// supernodes have already solved.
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
      // The last group comes first, because the columns in place depend on the unknowns of those
      // apart.
      node.forEachFactorGroup(true, [&](int first, MatrixView<T> l) {
        dense::TrapezoidBackward(factor.diagonalOfL(), l, panel.trailing(first, 0));
      });
      // Only the eliminated rows are written back. The others, including columns delayed to the
      // parent, were solved by later supernodes and served as input.
      Scatter(node, panel.rowBlock(0, node.eliminated()), operand);
    } else {
      for (int j = 0; j < operand.columns(); ++j)
        SubstituteBackward(node, factor.diagonalOfL(), operand.column(j));
    }
  }
}

template <Element T>
void SolveSymmetric(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>* b,
                    const DenseMatrix<T>& x, std::span<std::byte> workspace) {
  const SymmetricFactor<T> factor(factored);
  const std::span<T> panels = Carver(workspace).take<T>(workspace.size() / sizeof(T), alignof(T));
  // The optional makes the scope conditional, yet keeps it alive until the function returns, so
  // that it covers all three sweeps.
  std::optional<platform::SerialBlasScope> serialBlas;
  if (factor.symbolic.threadCount < 2) serialBlas.emplace();

  // A is its own adjoint, so only a plain transpose is another matrix: conj(A).
  const bool conjugated = IsPlainComplexTranspose(factored.attributes);

  // From S A S = L D L^H follows A^-1 = S (L D L^H)^-1 S, hence a scaling at either end. This
  // first one is the only step that reads b; everything after it works in x.
  ApplyScaling(factor.storage.scaling, factor.symbolic.ignoreMask, b, x);
  // conj(A) x = b is the same as A conj(x) = conj(b), so conjugating before and after lets the
  // factors of A serve unchanged. S is real, so it does not matter that the scaling lies outside
  // this pair.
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
