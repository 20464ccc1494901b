// Under Q^H the right-hand sides take the way that the rows of F took in the factorization, as if
// they were further columns of each front; under Q they take it backwards. Like a front, their
// panel holds the adjoint: a row for each right-hand side.

#include "qr/apply_q.h"

#include "core/dense_operand.h"
#include "dense/householder.h"
#include "qr/contribution_stack.h"

#include <algorithm>

namespace norv {
namespace {

// One pass over the fronts for one product. The caller takes the fronts in ascending order with
// goUp or in descending order with goDown, since each call relies on what the earlier ones left on
// the stack. A stacked block has count_ elements for each contribution row.
template <Element T>
class QSweep {
 public:
  // stack_ takes from the local copy of the workspace by reference, so the later takes follow its
  // own. Members are initialised in the order of their declarations: count_ must stay ahead of the
  // three that are sized by it.
  QSweep(const QRFactor<T>& factor, const DenseMatrix<T>& w, const DenseMatrix<T>& x,
         Carver workspace)
      : factor_(factor),
        input_(w),
        output_(x),
        count_(input_.columns()),
        stack_(factor.frontCount(),
               CheckedSize(factor.symbolic.maxStackedContributionRows) * count_, workspace),
        panel_(workspace.take<T>(CheckedSize(factor.symbolic.maxFrontRows) * count_)),
        work_(workspace.take<T>(CheckedSize(dense::ApplyLQBlockSize()) * count_)) {}

  // Leaves the first columns of the panel as finished rows of X and passes the next ones to the
  // parent. Any columns after these are dropped, as the result has no rows for them.
  void goUp(int f) {
    const QRFrontView<T> front = factor_.front(f);
    const MatrixView<T> panel(panel_, count_, front.rows());
    for (int t = 0; t < front.rows(); ++t) {
      if (const RowSource source = front.source(t); source.isMatrixRow()) {
        read(source.row, panel.column(t));
      } else {
        std::ranges::copy(stackedRow(source), panel.column(t).begin());
      }
    }
    // Not earlier, because the loop reads the children's blocks, and not later, because the push
    // below may reuse their space.
    stack_.pop(front.children());

    // The panel stands for W^H, and (Q^H W)^H = W^H Q, so the product with Q^H needs Q itself from
    // the right.
    reflect(front, QProduct::kQ, panel);
    const auto pivots = front.pivotColumns();
    for (int t = 0; t < front.pivots(); ++t) write(panel.column(t), pivots[t]);
    const std::span<T> passed = passedPart(front);
    std::ranges::copy(passed, stack_.push(f, passed.size()));
  }

  void goDown(int f) {
    const QRFrontView<T> front = factor_.front(f);
    const MatrixView<T> panel(panel_, count_, front.rows());
    const auto pivots = front.pivotColumns();
    for (int t = 0; t < front.pivots(); ++t) read(pivots[t], panel.column(t));
    if (front.contributionColumns() > 0) {  // It has a parent.
      const std::span<T> passed = passedPart(front);
      std::copy_n(stack_.blockOf(f), passed.size(), passed.begin());
      // Front f is on top here: later siblings and their descendants have higher numbers, so they
      // are done and popped. Its elements are in the panel by now, and the children's blocks may
      // overwrite them.
      stack_.pop(f);
    }
    // The panel still holds numbers of an earlier front here. With 5 rows and 3 reflectors,
    // columns 3 and 4 are cleared.
    panel.trailing(0, front.reflectorCount()).fill(0);
    reflect(front, QProduct::kQAdjoint, panel);

    // This only reserves the space, which the loop below fills. The last child ends on top, as it
    // is the next front to be taken.
    for (const int child : front.children())
      stack_.push(child, int64_t{factor_.front(child).contributionRows()} * count_);
    for (int t = 0; t < front.rows(); ++t) {
      if (const RowSource source = front.source(t); source.isMatrixRow()) {
        write(panel.column(t), source.row);
      } else {
        std::ranges::copy(panel.column(t), stackedRow(source).begin());
      }
    }
  }

 private:
  void read(int row, std::span<T> to) const {
    for (int j = 0; j < count_; ++j) to[j] = Conj(input_(row, j));
  }

  void write(std::span<const T> from, int row) const {
    for (int j = 0; j < count_; ++j) output_(row, j) = Conj(from[j]);
  }

  // With 4 right-hand sides, row 3 of a child's block starts 12 elements into it.
  std::span<T> stackedRow(RowSource source) const {
    return {stack_.blockOf(source.child) + int64_t{source.row} * count_, size_t(count_)};
  }

  // What the panel holds for the rows of the front's contribution block.
  std::span<T> passedPart(const QRFront& front) const {
    return panel_.subspan(size_t(front.pivots()) * count_,
                          size_t(front.contributionRows()) * count_);
  }

  void reflect(const QRFrontView<T>& front, QProduct product, MatrixView<T> panel) const {
    ApplyReflectorsFromRight(front.reflectors(), {0, front.reflectorCount()}, product, panel,
                             work_);
  }

  QRFactor<T> factor_;
  OperandView<T> input_;
  OperandView<T> output_;
  int count_;  // Of right-hand sides.
  ContributionStack<T> stack_;
  std::span<T> panel_;
  std::span<T> work_;
};

}  // namespace

template <Element T>
SolveWorkspace QueryApplyQWorkspace(int panelRows, const QRSymbolicRecord& record) {
  // These are the elements that QSweep takes for one right-hand side, with panelRows in place of
  // the largest front. The stack's pointers, one for each front, do not grow with the right-hand
  // sides and go into the base.
  const uint64_t rows = record.maxStackedContributionRows + panelRows + dense::ApplyLQBlockSize();
  return {record.frontCount * sizeof(T*) + 32, rows * sizeof(T)};
}

template <Element T>
void ApplyQAdjoint(const QRFactor<T>& factor, const DenseMatrix<T>& w, const DenseMatrix<T>& x,
                   Carver workspace) {
  QSweep<T> sweep(factor, w, x, workspace);
  for (int f = 0; f < factor.frontCount(); ++f) sweep.goUp(f);
}

template <Element T>
void ApplyQ(const QRFactor<T>& factor, const DenseMatrix<T>& w, const DenseMatrix<T>& x,
            Carver workspace) {
  // The sweep writes only those rows that some front takes from the matrix, so the others must be
  // zero beforehand.
  StoredView(x).fill(0);
  QSweep<T> sweep(factor, w, x, workspace);
  for (int f = factor.frontCount() - 1; f >= 0; --f) sweep.goDown(f);
}

#define NORV_INSTANTIATE(T, Suffix)                                                             \
  template SolveWorkspace QueryApplyQWorkspace<T>(int, const QRSymbolicRecord&);                \
  template void ApplyQAdjoint(const QRFactor<T>&, const DenseMatrix<T>&, const DenseMatrix<T>&, \
                              Carver);                                                          \
  template void ApplyQ(const QRFactor<T>&, const DenseMatrix<T>&, const DenseMatrix<T>&, Carver);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
