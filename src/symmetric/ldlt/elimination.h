// The steps from which the LDL^H node kernels are built.
//
// Eliminating a pivot finishes its own columns and touches no other. Before they are scaled into L,
// it saves them as rows of U = D L^H in the unused upper triangle:
//
//         0    k      width
//       0 +----+------+
//         | \    U    |      Any run of pivots can then be applied to any run of columns, at any
//       k |   \+------+      later time, by one matrix product. A kernel has only to bring a column
//         | L  | \    |      up to date before it looks at it.
//         |    |   \  |
//         |    |  A   |
//         +----+------+
//
// The diagonal is real in exact arithmetic. Its imaginary parts are never read.
#pragma once

#include "dense/register_product.h"
#include "symmetric/ldlt/kernels.h"

#include <algorithm>
#include <span>
#include <tuple>
#include "core/index_range.h"

namespace norv {

// A(:, columns) -= L(:, pivots) U(pivots, columns), from the first of those columns' rows down.
// What this writes above the diagonal lies in rows of U that are yet to be filled.
template <Element T>
void ApplyPivots(MatrixView<T> a, IndexRange pivots, IndexRange columns) {
  if (pivots.size() == 0 || columns.size() == 0) return;
  const MatrixView<T> below = a.trailing(columns.begin, 0);
  dense::RegisterProduct(CblasNoTrans, CblasNoTrans, -1,
                         below.columnBlock(pivots.begin, pivots.size()),
                         a.block(pivots.begin, columns.begin, pivots.size(), columns.size()), 1,
                         below.columnBlock(columns.begin, columns.size()));
}

// Exchanges rows and columns p <= q, which must have received the same updates. U is left alone.
template <Element T>
void SwapSymmetricPivots(const PivotedBlock<T>& block, int p, int q) {
  assert(p <= q);
  if (p == q) return;
  const MatrixView<T> a = block.values;
  for (int j = 0; j < p; ++j) std::swap(a(p, j), a(q, j));
  for (int t = p + 1; t < q; ++t) a(t, p) = Conj(std::exchange(a(q, t), Conj(a(t, p))));
  a(q, p) = Conj(a(q, p));
  std::ranges::swap_ranges(a.column(p).subspan(q + 1), a.column(q).subspan(q + 1));
  std::swap(a(p, p), a(q, q));
  std::swap(block.pivotIndices[p], block.pivotIndices[q]);
}

template <Element T>
void SaveRowOfU(MatrixView<T> a, int k) {
  for (int j = k + 1; j < a.columns(); ++j) a(k, j) = Conj(a(j, k));
}

// Turns column k into a column of L, and returns the pivot.
template <Element T>
Real<T> EliminateLDLTPivot1x1(MatrixView<T> a, int k) {
  const Real<T> d = std::real(std::exchange(a(k, k), T(1)));
  SaveRowOfU(a, k);
  const std::span<T> l = a.column(k).subspan(k + 1);
  if (const Real<T> reciprocal = 1 / d; std::isnormal(reciprocal)) {
    for (T& entry : l) entry *= reciprocal;
  } else {
    for (T& entry : l) entry /= d;
  }
  return d;
}

// The same for columns k and k + 1 together.
template <Element T>
Pivot2x2<T> EliminateLDLTPivot2x2(MatrixView<T> a, int k) {
  const Pivot2x2<T> d{std::real(std::exchange(a(k, k), T(1))), std::exchange(a(k + 1, k), T(0)),
                      std::real(std::exchange(a(k + 1, k + 1), T(1)))};
  SaveRowOfU(a, k);
  SaveRowOfU(a, k + 1);
  const Pivot2x2<T> inverse = d.inverse();
  for (int i = k + 2; i < a.rows(); ++i)
    std::tie(a(i, k), a(i, k + 1)) = inverse.timesRow(a(i, k), a(i, k + 1));
  return d;
}

// Keeps up to date only the columns that a search from left to right has reached. The others wait,
// so that nearly all their updates arrive in deep products:
//
//   columns         | eliminated | window | rest of the panel      | beyond the panel |
//   pivots received |            | all    | the first panelPivots_ | none             |
//
// Given a count for each column, a search that starts again from the left after each pivot finds
// the window behind too: only the columns that it reaches once more receive the pivots that they
// lack, and the others wait for theirs as well, so that they arrive several at a time:
//
//   columns         | eliminated | reached | the rest of the window      |
//   pivots received |            | all     | each its own, fewer further |
template <Element T>
class LeftLookingUpdates {
 public:
  explicit LeftLookingUpdates(MatrixView<T> block, std::span<int32_t> received = {})
      : a_(block), received_(received) {}

  int eliminated() const { return eliminated_; }

  // Brings every column up to `column` up to date.
  void reach(int column) {
    while (reachedEnd_ <= column) {
      if (reachedEnd_ < windowEnd_) {
        catchUp(advance(reachedEnd_, kWindowColumns, windowEnd_));
        continue;
      }
      if (windowEnd_ == panelEnd_) {
        ApplyPivots(a_, {0, eliminated_}, advance(panelEnd_, kPanelColumns, a_.columns()));
        panelPivots_ = eliminated_;
      }
      ApplyPivots(a_, {panelPivots_, eliminated_},
                  advance(windowEnd_, kWindowColumns, a_.columns()));
      reachedEnd_ = windowEnd_;
    }
  }

  void reachAll() { reach(a_.columns() - 1); }

  // Takes note that the first `count` columns reached have been eliminated.
  void addPivot(int count) {
    eliminated_ += count;
    if (!received_.empty()) {
      for (int j = eliminated_; j < reachedEnd_; ++j) received_[j] = eliminated_ - count;
      reachedEnd_ = eliminated_;
      return;
    }
    // Refused columns can make the window hundreds wide. It then streams best a few at a time.
    for (int j = eliminated_; j < windowEnd_; j += kWindowColumns) {
      ApplyPivots(a_, {eliminated_ - count, eliminated_},
                  {j, std::min(j + kWindowColumns, windowEnd_)});
    }
  }

 private:
  static constexpr int kWindowColumns = 8;
  static constexpr int kPanelColumns = 8 * kWindowColumns;

  // Moves a boundary to the right, no further than `end`, and returns the columns that it passed.
  static IndexRange advance(int& boundary, int columns, int end) {
    const int first = std::exchange(boundary, std::min(boundary + columns, end));
    return {first, boundary};
  }

  // Gives columns of the window the pivots that they lack. Their counts fall from left to right.
  void catchUp(IndexRange columns) {
    for (int first = columns.begin, last = first; first < columns.end; first = last) {
      while (last < columns.end && received_[last] == received_[first]) ++last;
      ApplyPivots(a_, {received_[first], eliminated_}, {first, last});
    }
  }

  MatrixView<T> a_;
  std::span<int32_t> received_;  // By column, for those between reachedEnd_ and windowEnd_.
  int eliminated_ = 0;
  int reachedEnd_ = 0;
  int windowEnd_ = 0;
  int panelEnd_ = 0;
  int panelPivots_ = 0;
};

}  // namespace norv
