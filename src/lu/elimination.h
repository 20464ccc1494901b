// Gaussian elimination in one front, for the kernels to steer: they choose the pivots.
//
// To choose, a kernel needs only the next column. So the updates of everything else are put off,
// and then applied as matrix products:
//
//   the next column             after every pivot
//   the rest of its panel       every kWindow pivots
//   the other pivot columns     at the end of the panel
//   upper and contribution      at the end of the front
//
// Rows can be exchanged at any time, since two uneliminated rows always lack the same updates.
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
  explicit LUElimination(const LUFront<T>& front) : front_(front) {}

  // The number of pivots eliminated, and so the place of the next candidate.
  int next() const { return next_; }

  // All rows of that candidate's column, up to date.
  VectorView<T> column() const { return front_.lower.column(next_); }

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
    const T reciprocal = T(1) / pivotColumn[next_];
    ++next_;
    for (T& multiplier : pivotColumn.subspan(next_)) multiplier *= reciprocal;
    if (next_ == panelEnd_) return;
    updateNextColumn();
    if (next_ - panelDone_ == kWindow) updatePanel();
  }

  // Exchanges the next candidate's row with a later pivot row.
  void swapRow(int other) { SwapLUPivotRows(front_, next_, other); }

  // Exchanges the next candidate, row and column, with a later one of the panel.
  void swapCandidate(int other) {
    updatePanel();
    if (other == next_) return;
    swapRow(other);
    std::swap(front_.columns.permutation[next_], front_.columns.permutation[other]);
    std::ranges::swap_ranges(front_.lower.column(next_), front_.lower.column(other));
  }

  void updatePanel() { updateColumns(std::exchange(panelDone_, next_), next_ + 1, panelEnd_); }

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

  void updateNextColumn() const {
    const MatrixView<T> a = front_.lower;
    if ((next_ - panelDone_) * int64_t{a.rows() - next_} >= kWorkWorthCalls)
      return updateColumns(panelDone_, next_, next_ + 1);
    for (int i = panelDone_ + 1; i < a.rows(); ++i) {
      T value = a(i, next_);
      for (int p = panelDone_; p < std::min(i, next_); ++p) value -= a(i, p) * a(p, next_);
      a(i, next_) = value;
    }
  }

  // Applies the pivots from firstPivot on to the columns from begin to end - 1.
  void updateColumns(int firstPivot, int begin, int end) const {
    const int count = next_ - firstPivot;
    if (count == 0 || begin >= end) return;
    const MatrixView<T> rows = front_.lower.trailing(firstPivot, 0);
    const auto [l11, l21] = rows.columnBlock(firstPivot, count).splitRows(count);
    const auto [u12, a22] = rows.columnBlock(begin, end - begin).splitRows(count);
    if (count > 1) dense::Trsm(CblasLeft, CblasLower, CblasNoTrans, CblasUnit, l11, u12);
    dense::Gemm(CblasNoTrans, CblasNoTrans, -1, l21, u12, 1, a22);
  }

  const LUFront<T>& front_;
  int next_ = 0;
  int panelBegin_ = 0;
  int panelEnd_ = 0;
  int panelDone_ = 0;  // The pivots before this one have reached the whole panel,
  int upperDone_ = 0;  // and those before this one have reached upper.
};

}  // namespace norv
