// Gaussian elimination in one front, for the kernels to steer: they choose the pivots.
//
// To choose, a kernel needs only the next column. So the updates of everything else are put off,
// and then applied as matrix products:
//
//   a copy of the next column   when it is asked for
//   the rest of its panel       every kWindow pivots
//   the other pivot columns     at the end of the panel
//   upper and contribution      at the end of the front
//
// A candidate that is refused goes back untouched, so the columns of a panel always lack the same
// pivots, however many are refused in between. Rows can be exchanged at any time, since two
// uneliminated rows always lack the same updates.
#pragma once

#include "dense/blas.h"
#include "lu/front.h"

#include <algorithm>
#include <span>
#include <utility>

namespace norv {

inline constexpr int kLUPanelWidth = 100;

// The first of the largest elements of a range. NaN is passed over.
struct LargestElement {
  double magnitude = 0;
  int place = 0;
};

template <Element T>
LargestElement FindLargest(VectorView<T> x, int begin, int end) {
  Real<T> largest = 0;
  int place = begin;
  for (int i = begin; i < end; ++i) {
    // The modulus is costly, and most elements fail this bound on it.
    if (kIsComplex<T> && std::abs(std::real(x[i])) + std::abs(std::imag(x[i])) <= largest) continue;
    if (const Real<T> magnitude = std::abs(x[i]); magnitude > largest) {
      largest = magnitude;
      place = i;
    }
  }
  return {largest, place};
}

// Whether a whole range may count as zero. NaN may not: overwriting it would hide it.
template <Element T>
bool IsNegligible(VectorView<T> x, int begin, int end, double zeroThreshold) {
  while (begin < end && std::abs(x[begin]) < zeroThreshold) ++begin;
  return begin == end;
}

template <Element T>
void SwapLUPivotRows(const LUFront<T>& front, int a, int b) {
  if (a == b) return;
  std::swap(front.rows.permutation[a], front.rows.permutation[b]);
  for (int j = 0; j < front.pivotCount; ++j) std::swap(front.lower(a, j), front.lower(b, j));
  std::ranges::swap_ranges(front.upper.column(a), front.upper.column(b));
}

template <Element T>
class LUElimination {
 public:
  // `scratch` has room for a column of the front.
  LUElimination(const LUFront<T>& front, std::span<T> scratch)
      : front_(front), next_column_(scratch.first(front.rowCount())) {}

  // The number of pivots eliminated, and so the place of the next candidate.
  int next() const { return next_; }

  // All rows of that candidate's column, up to date: a copy, which eliminate() stores.
  VectorView<T> column() {
    if (!hasCopy_) {
      std::ranges::copy(front_.lower.column(next_), next_column_.begin());
      updateCopy();
      hasCopy_ = true;
    }
    return next_column_;
  }

  // The candidates from next() to end - 1 become the panel.
  void beginPanel(int end) {
    panelBegin_ = panelDone_ = next_;
    panelEnd_ = end;
  }

  void endPanel() {
    updatePanel();
    updateColumns(panelBegin_, panelEnd_, front_.pivotCount);
  }

  // Takes the diagonal element of column() as the pivot.
  void eliminate() {
    const std::span<T> pivotColumn = front_.lower.column(next_);
    column();
    const T reciprocal = T(1) / next_column_[next_];
    std::ranges::copy(next_column_.first(next_ + 1), pivotColumn.begin());
    std::ranges::transform(next_column_.subspan(next_ + 1), pivotColumn.begin() + next_ + 1,
                           [&](T x) { return x * reciprocal; });
    hasCopy_ = false;
    ++next_;
    if (next_ == panelEnd_) return;
    if (next_ - panelDone_ == kWindow) updatePanel();
  }

  // Exchanges the next candidate's row with a later pivot row.
  void swapRow(int other) {
    SwapLUPivotRows(front_, next_, other);
    if (hasCopy_) std::swap(next_column_[next_], next_column_[other]);
  }

  // Exchanges the next candidate, row and column, with a later one of the panel. Its copy is
  // dropped, and it keeps the updates that it had.
  void swapCandidate(int other) {
    hasCopy_ = false;
    if (other == next_) return;
    swapRow(other);
    std::swap(front_.columns.permutation[next_], front_.columns.permutation[other]);
    std::ranges::swap_ranges(front_.lower.column(next_), front_.lower.column(other));
  }

  // Brings the panel's columns up to date. A copy of the next one stays valid.
  void updatePanel() { updateColumns(std::exchange(panelDone_, next_), next_, panelEnd_); }

  void updateUpper() {
    const int first = std::exchange(upperDone_, next_);
    const int count = next_ - first;
    if (count == 0 || front_.upper.empty()) return;
    const auto [l11, l21] =
        front_.lower.block(first, first, front_.pivotCount - first, count).splitRows(count);
    const auto [u1, a2] = front_.upper.trailing(0, first).splitColumns(count);
    dense::Trsm(CblasRight, CblasLower, CblasTrans, CblasUnit, l11, u1);
    dense::Gemm(CblasNoTrans, CblasTrans, -1, u1, l21, 1, a2);
  }

  // To be called after the last panel. Returns the number of pivots eliminated.
  int finish() {
    updateUpper();
    if (front_.hasContribution()) {
      dense::Gemm(CblasNoTrans, CblasTrans, -1,
                  front_.lower.trailing(front_.pivotCount, 0).columnBlock(0, next_),
                  front_.upper.columnBlock(0, next_), 1, front_.contribution);
    }
    return next_;
  }

 private:
  static constexpr int kWindow = 16;
  static constexpr int kWorkWorthCalls = 48;  // Multiply-adds; fewer are quicker in a plain loop.

  // Applies the pivots that the panel's columns lack to the copy of the next one.
  void updateCopy() const {
    const MatrixView<T> a = front_.lower;
    const std::span<T> x = next_column_;
    if ((next_ - panelDone_) * int64_t{a.rows() - next_} >= kWorkWorthCalls)
      return update(panelDone_, MatrixView<T>(x.data(), a.rows(), 1));
    for (int i = panelDone_ + 1; i < a.rows(); ++i) {
      T value = x[i];
      for (int p = panelDone_; p < std::min(i, next_); ++p) value -= a(i, p) * x[p];
      x[i] = value;
    }
  }

  // Applies the pivots from firstPivot on to the columns from begin to end - 1.
  void updateColumns(int firstPivot, int begin, int end) const {
    if (begin < end) update(firstPivot, front_.lower.columnBlock(begin, end - begin));
  }

  // Applies the pivots from firstPivot on to columns with the rows of the front.
  void update(int firstPivot, MatrixView<T> columns) const {
    const int count = next_ - firstPivot;
    if (count == 0) return;
    const MatrixView<T> rows = front_.lower.trailing(firstPivot, 0);
    const auto [l11, l21] = rows.columnBlock(firstPivot, count).splitRows(count);
    const auto [u12, a22] = columns.trailing(firstPivot, 0).splitRows(count);
    if (count > 1) dense::Trsm(CblasLeft, CblasLower, CblasNoTrans, CblasUnit, l11, u12);
    dense::Gemm(CblasNoTrans, CblasNoTrans, -1, l21, u12, 1, a22);
  }

  const LUFront<T>& front_;
  const std::span<T> next_column_;
  bool hasCopy_ = false;
  int next_ = 0;
  int panelBegin_ = 0;
  int panelEnd_ = 0;
  int panelDone_ = 0;  // The pivots before this one have reached the whole panel,
  int upperDone_ = 0;  // and those before this one have reached upper.
};

}  // namespace norv
