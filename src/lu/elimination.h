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
#include <cstdint>
#include <numeric>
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

// Room for one front's kernel: m + k elements and 5k places. A kernel that never refuses a
// candidate needs none.
template <Element T>
struct LUKernelScratch {
  std::span<T> values;
  std::span<int32_t> places;

  std::span<T> valuesFrom(size_t offset, size_t count) const {
    return values.empty() ? values : values.subspan(offset, count);
  }
  std::span<int32_t> placesFrom(size_t offset, size_t count) const {
    return places.empty() ? places : places.subspan(offset, count);
  }
};

// Where the rows, or the columns, of the candidates lie, by their places; and the other way round.
// Until a place is first exchanged, each lies at its place, and the arrays are not even filled.
class LUPlaceMap {
 public:
  explicit LUPlaceMap(std::span<int32_t> storage)
      : at_(storage.first(storage.size() / 2)), placeOf_(storage.last(storage.size() / 2)) {}

  bool isIdentity() const { return isIdentity_; }
  int operator[](int place) const { return isIdentity_ ? place : at_[place]; }

  void swapPlaces(int a, int b) {
    if (a == b) return;
    if (std::exchange(isIdentity_, false)) {
      std::iota(at_.begin(), at_.end(), 0);
      std::iota(placeOf_.begin(), placeOf_.end(), 0);
    }
    std::swap(at_[a], at_[b]);
    placeOf_[at_[a]] = a;
    placeOf_[at_[b]] = b;
  }

  // Moves the data of a place to where it belongs, by exchanging it with what lies there:
  // exchange(a, b) exchanges the data at a and b.
  void layOut(int place, auto exchange) {
    if (isIdentity_) return;
    const int from = at_[place];
    if (from == place) return;
    exchange(place, from);
    const int displaced = placeOf_[place];
    at_[displaced] = from;
    placeOf_[from] = displaced;
    at_[place] = place;
    placeOf_[place] = place;
  }

 private:
  std::span<int32_t> at_;
  std::span<int32_t> placeOf_;
  bool isIdentity_ = true;
};

// A refused candidate, row and column, goes behind the others that its panel has yet to try. Until
// a front refuses one, its next column is brought up to date where it lies, as usual. From the
// first refusal on, the places of the candidates are kept apart from where their rows and columns
// lie, and only a pivot moves data, to the front: the next column is brought up to date in a copy,
// and a refused one goes back untouched. So refusals cost nothing, however many there are. Once all
// are tried, the refused ones are laid out in the order of their places.
template <Element T>
class LUElimination {
 public:
  LUElimination(const LUFront<T>& front, const LUKernelScratch<T>& scratch)
      : front_(front),
        k_(front.pivotCount),
        copy_(scratch.valuesFrom(0, front.rowCount())),
        gathered_(scratch.valuesFrom(front.rowCount(), k_)),
        rows_(scratch.placesFrom(0, 2 * size_t(k_))),
        columns_(scratch.placesFrom(2 * size_t(k_), 2 * size_t(k_))),
        gatheredIndices_(scratch.placesFrom(4 * size_t(k_), k_)) {}

  // The number of pivots eliminated, and so the place of the next candidate.
  int next() const { return next_; }

  // All rows of that candidate's column, up to date, with the candidates' rows in the order of
  // their places. Once the front has refused a candidate, a copy, which eliminate() stores.
  VectorView<T> column() {
    if (inPlace_) {
      if (!isCurrent_) updateInPlace();
      isCurrent_ = true;
      return front_.lower.column(next_);
    }
    if (!isCurrent_) {
      copyUpdated(front_.lower.column(columns_[next_]));
      if (!rows_.isIdentity()) gatherRows(copy_, gathered_);
      isCurrent_ = true;
    }
    return copy_;
  }

  // The candidates from next() to end - 1 become the panel.
  void beginPanel(int end) {
    panelBegin_ = panelDone_ = next_;
    panelEnd_ = end;
  }

  void endPanel() {
    updatePanel();
    updateColumns(panelBegin_, panelEnd_, k_);
  }

  // Takes the diagonal element of column() as the pivot.
  void eliminate() {
    const VectorView<T> current = column();
    const std::span<T> pivotColumn = front_.lower.column(next_);
    const T reciprocal = T(1) / current[next_];
    if (inPlace_) {
      for (T& multiplier : pivotColumn.subspan(next_ + 1)) multiplier *= reciprocal;
    } else {
      rows_.layOut(next_, [&](int a, int b) { SwapLUPivotRows(front_, a, b); });
      columns_.layOut(next_, [&](int a, int b) { swapColumns(a, b); });
      for (int i = copyFrom_; i <= next_; ++i) pivotColumn[i] = copy_[i];
      for (int i = next_ + 1; i < k_; ++i) pivotColumn[rows_[i]] = copy_[i] * reciprocal;
      for (int i = k_; i < std::ssize(copy_); ++i) pivotColumn[i] = copy_[i] * reciprocal;
    }
    isCurrent_ = false;
    ++next_;
    if (next_ == panelEnd_) return;
    if (next_ - panelDone_ == kWindow) updatePanel();
  }

  // Exchanges the places of the next candidate's row and a later pivot row.
  void swapRow(int other) {
    if (inPlace_) return SwapLUPivotRows(front_, next_, other);
    rows_.swapPlaces(next_, other);
    if (isCurrent_) std::swap(copy_[next_], copy_[other]);
  }

  // Exchanges the places of the next candidate, row and column, and a later one of the panel. It
  // keeps the updates that it had.
  void swapCandidate(int other) {
    // The others of the panel are brought to where the refused one is, once.
    if (inPlace_) updatePanel();
    inPlace_ = false;
    isCurrent_ = false;
    swapRow(other);
    columns_.swapPlaces(next_, other);
  }

  // Brings the panel's columns up to date. The next one stays up to date if it was.
  void updatePanel() {
    const int first = next_ + (inPlace_ && isCurrent_);
    updateColumns(std::exchange(panelDone_, next_), first, panelEnd_);
  }

  // Whether the next candidate's row is negligible in the other candidates' columns and in
  // upper. Brings both up to date.
  bool rowIsNegligible(double zeroThreshold) {
    updatePanel();
    bool negligible = true;
    forEachInRowOfOthers([&](T& x) { negligible = negligible && std::abs(x) < zeroThreshold; });
    if (!negligible) return false;
    updateUpper();
    return IsNegligible<T>(front_.upper.column(rows_[next_]), 0, front_.upper.rows(),
                           zeroThreshold);
  }

  // Clears what rowIsNegligible has tested.
  void clearRow() {
    forEachInRowOfOthers([](T& x) { x = 0; });
    std::ranges::fill(front_.upper.column(rows_[next_]), T(0));
  }

  void updateUpper() {
    const int first = std::exchange(upperDone_, next_);
    const int count = next_ - first;
    if (count == 0 || front_.upper.empty()) return;
    const auto [l11, l21] = front_.lower.block(first, first, k_ - first, count).splitRows(count);
    const auto [u1, a2] = front_.upper.trailing(0, first).splitColumns(count);
    dense::Trsm(CblasRight, CblasLower, CblasTrans, CblasUnit, l11, u1);
    dense::Gemm(CblasNoTrans, CblasTrans, -1, u1, l21, 1, a2);
  }

  // To be called after the last panel. Returns the number of pivots eliminated.
  int finish() {
    updateUpper();
    if (front_.hasContribution()) {
      dense::Gemm(CblasNoTrans, CblasTrans, -1, front_.lower.trailing(k_, 0).columnBlock(0, next_),
                  front_.upper.columnBlock(0, next_), 1, front_.contribution);
    }
    layOutRefused();
    return next_;
  }

 private:
  static constexpr int kWindow = 16;
  static constexpr int kWorkWorthCalls = 48;  // Multiply-adds; fewer are quicker in a plain loop.

  // Calls visit(x) for the elements of the next candidate's row in the other candidates' columns.
  void forEachInRowOfOthers(auto visit) const {
    const int row = rows_[next_];
    for (int j = next_; j < k_; ++j) {
      if (j != columns_[next_]) visit(front_.lower(row, j));
    }
  }

  void swapColumns(int a, int b) const {
    std::swap(front_.columns.permutation[a], front_.columns.permutation[b]);
    std::ranges::swap_ranges(front_.lower.column(a), front_.lower.column(b));
  }

  // Puts the rows of the untried and refused candidates of x in the order of their places.
  template <typename X>
  void gatherRows(std::span<X> x, std::span<X> buffer) const {
    for (int i = next_; i < k_; ++i) buffer[i] = x[rows_[i]];
    std::copy(buffer.begin() + next_, buffer.end(), x.begin() + next_);
  }

  void layOutRefused() {
    if (!rows_.isIdentity()) {
      for (int j = 0; j < k_; ++j) gatherRows(front_.lower.column(j), gathered_);
      gatherRows(front_.rows.permutation, gatheredIndices_);
      for (int i = next_; i < k_; ++i) {
        rows_.layOut(i, [&](int a, int b) {
          std::ranges::swap_ranges(front_.upper.column(a), front_.upper.column(b));
        });
      }
    }
    for (int i = next_; i < k_; ++i) columns_.layOut(i, [&](int a, int b) { swapColumns(a, b); });
  }

  // Applies the pivots that the panel's columns lack to a column with the rows of the front.
  void updateColumn(std::span<T> x) const {
    const MatrixView<T> a = front_.lower;
    if ((next_ - panelDone_) * int64_t{a.rows() - next_} >= kWorkWorthCalls)
      return update(panelDone_, MatrixView<T>(x.data(), a.rows(), 1));
    for (int i = panelDone_ + 1; i < a.rows(); ++i) {
      T value = x[i];
      for (int p = panelDone_; p < std::min(i, next_); ++p) value -= a(i, p) * x[p];
      x[i] = value;
    }
  }

  void updateInPlace() const { updateColumn(front_.lower.column(next_)); }

  // Copies a stored column from the first row that the pivots it lacks would change.
  void copyUpdated(std::span<const T> stored) {
    copyFrom_ = panelDone_;
    std::copy(stored.begin() + copyFrom_, stored.end(), copy_.begin() + copyFrom_);
    updateColumn(copy_);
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
  const int k_;
  const std::span<T> copy_;
  const std::span<T> gathered_;  // By place.
  LUPlaceMap rows_;
  LUPlaceMap columns_;
  const std::span<int32_t> gatheredIndices_;

  bool inPlace_ = true;     // Whether no candidate has been refused yet.
  bool isCurrent_ = false;  // Whether column() would need no work.
  int copyFrom_ = 0;        // The first row of the copy that holds anything.
  int next_ = 0;
  int panelBegin_ = 0;
  int panelEnd_ = 0;
  int panelDone_ = 0;  // The pivots before this one have reached the whole panel,
  int upperDone_ = 0;  // and those before this one have reached upper.
};

}  // namespace norv
