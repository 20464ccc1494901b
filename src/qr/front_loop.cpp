// Every matrix here is the adjoint of the one that it is named for, so a row of the factored
// matrix, of a front or of a contribution block is a column in memory.

#include "qr/front_loop.h"

#include "core/sparse_matrix.h"
#include "dense/householder.h"
#include "qr/contribution_stack.h"
#include "qr/front_kernel.h"

#include <algorithm>

namespace norv {
namespace {

// Copies what lies on and below the diagonal.
template <typename T>
void CopyLowerTrapezoid(ConstMatrixView<T> from, MatrixView<T> to) {
  // Both views must have the same number of rows, as the length of each piece comes from `from`
  // alone. Elements of `to` above the diagonal keep their old contents, so readers must not touch
  // them.
  for (int j = 0; j < to.columns(); ++j) std::ranges::copy(from.column(j).subspan(j), &to(j, j));
}

// Holds what passes from one front to the next: the stack of contribution blocks and the reusable
// buffers. factorFront must be called in ascending order, and not again after it has returned
// false, since that front pushed no block for its parent.
template <Element T>
class FrontLoop {
 public:
  FrontLoop(const GeneralMatrix<T>& adjoint, const QRFactor<T>& factor, Carver workspace)
      : matrix_(adjoint),
        factor_(factor),
        keepsQ_(factor.storage.tau != nullptr),
        stack_(factor.frontCount(), factor.symbolic.contributionStackSize, workspace),
        place_(workspace.take<int32_t>(StoredShape(adjoint.pattern).rows)) {
    const CheckedSize widest = factor.symbolic.maxFrontColumns;
    kernelWork_ = workspace.take<T>(widest * dense::FactorLQBlockSize());
    if (keepsQ_) return;
    scratchTau_ = workspace.take<T>(widest);
    scratchFront_ = workspace.take<T>(factor.symbolic.maxFrontSize);
  }

  // Returns false at a zero on the diagonal of R.
  bool factorFront(int f) {
    const QRFrontView<T> front = factor_.front(f);
    // With Q kept, the front is factored where it will stay. Otherwise each front overwrites the
    // last in the scratch buffer, so R and the contribution block must be copied out before the
    // next call.
    const MatrixView<T> v =
        keepsQ_ ? front.adjoint() : MatrixView<T>(scratchFront_, front.columns(), front.rows());
    assemble(front, v);
    stack_.pop(front.children());

    FactorQRFront(v, front.staircase(), keepsQ_ ? front.tau() : scratchTau_, kernelWork_);
    for (int j = 0; j < front.pivots(); ++j) {
      // The test is for an exact zero, so a tiny diagonal element passes.
      if (v(j, j) == T(0)) return false;
    }

    if (!keepsQ_) CopyLowerTrapezoid(v, front.rAdjoint());
    // Pushed even when it is empty: the parent pops back to the recorded position of its first
    // child, which must therefore exist.
    stack_.push(f, front.contributionSize());
    if (front.contributionRows() > 0)
      CopyLowerTrapezoid(v.trailing(front.pivots(), front.pivots()), contributionOf(f));
    return true;
  }

 private:
  MatrixView<T> contributionOf(int f) const {
    const QRFront front(factor_.symbolic, f);
    return {stack_.blockOf(f), front.contributionColumns(), front.contributionRows()};
  }

  void assemble(const QRFront& front, MatrixView<T> v) {
    const auto columns = front.matrixColumns();
    // Columns outside this front keep places from earlier fronts, so place_ may be read only for
    // columns of the current one.
    for (int k = 0; k < front.columns(); ++k) place_[columns[k]] = k;
    for (int t = 0; t < front.rows(); ++t) {
      // The buffer may hold an earlier front or an earlier factorization, and matrix values are
      // added to what is there.
      std::ranges::fill(v.column(t), T(0));
      if (const RowSource source = front.source(t); source.isMatrixRow()) {
        addMatrixRow(source.row, v.column(t));
      } else {
        copyContributionRow(source, v.column(t));
      }
    }
  }

  void addMatrixRow(int row, std::span<T> target) const {
    const NorvMatrixStructure& pattern = matrix_.pattern;
    const uint8_t* const isIgnored = factor_.symbolic.columnIgnoreMask;
    SpecialiseForOne(pattern.blockSize, [&](auto b) {
      // With blocks of size 3, row 7 is column 1 of block column 2. An entry there in block row 4
      // covers the factored matrix's columns 12 to 14.
      const int64_t* const range = pattern.columnPointers + row / b;
      for (int64_t k = range[0]; k < range[1]; ++k) {
        if (!InRange(pattern.rowIndexArray[k], pattern.rowCount)) continue;
        const auto values = BlockAt(matrix_.values, k, b).column(row % b);
        for (int i = 0; i < b; ++i) {
          const int column = pattern.rowIndexArray[k] * b + i;
          // The mask is tested before place_ is read, as an ignored column need not have a place
          // in this front. Adding makes repeated entries sum up.
          if (!isIgnored || !isIgnored[column]) target[place_[column]] += values[i];
        }
      }
    });
  }

  void copyContributionRow(RowSource source, std::span<T> target) const {
    const auto columns = QRFront(factor_.symbolic, source.child).passedColumns();
    const auto values = contributionOf(source.child).column(source.row);
    // The block is trapezoidal, and what lies before its diagonal was not written. With 5 passed
    // columns, row 2 copies the elements 2, 3 and 4.
    for (size_t k = source.row; k < columns.size(); ++k) target[place_[columns[k]]] = values[k];
  }

  const GeneralMatrix<T>& matrix_;
  QRFactor<T> factor_;
  bool keepsQ_;
  ContributionStack<T> stack_;
  std::span<int32_t> place_;  // Of each column of the factored matrix in the current front.
  std::span<T> kernelWork_;

  // Where the current front lies when only its R is kept.
  std::span<T> scratchTau_;
  std::span<T> scratchFront_;
};

}  // namespace

template <Element T>
NorvStatusCode FactorQRFronts(const GeneralMatrix<T>& adjoint, const QRFactor<T>& factor,
                              Carver workspace) {
  FrontLoop<T> loop(adjoint, factor, workspace);
  // Children have lower numbers than their parent, so their blocks are on the stack when it is
  // assembled.
  for (int f = 0; f < factor.frontCount(); ++f) {
    if (!loop.factorFront(f)) return NorvStatusSingular;
  }
  return NorvStatusSuccess;
}

#define NORV_INSTANTIATE(T, Suffix) \
  template NorvStatusCode FactorQRFronts(const GeneralMatrix<T>&, const QRFactor<T>&, Carver);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
