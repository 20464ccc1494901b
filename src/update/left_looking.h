// The contribution blocks of clean supernodes are long gone. What they held is formed again from
// the matrix and the stored factors, as a left-looking method would:
//
//     front(R, C) = A(R, C) - sum over the earlier supernodes t of L_t(R, :) U_t(:, C).
#pragma once

#include "core/carver.h"
#include "lu/extend_add.h"
#include "lu/factor.h"
#include "lu/front_map.h"
#include "update/scratch_matrix.h"

#include <cstdint>
#include <limits>
#include <span>
#include <utility>

namespace norv {

// Element (place, pivot) of a front's L, for the rows, or of its U^T, for the columns.
template <Element T>
T& FactorElement(const LUFront<T>& front, LUAxis axis, int place, int pivot) {
  return axis == LUAxis::kRows ? front.lower(place, pivot) : front(pivot, place);
}

// Calls visit(place, index) for the rows, or the columns, that a front did not eliminate.
template <Element T>
void ForEachUneliminated(const LUFront<T>& front, LUAxis axis, auto visit) {
  front[axis].forEach(front.eliminatedCount, front[axis].size(), visit);
}

// Calls put(row, column, scaled element) for the entries of the matrix that lie in the rows and the
// columns of `maps`, and whose row or column is an own pivot of s or of an earlier supernode. An
// entry may come more than once, and its last value counts.
template <Element T>
void ForEachEntryWithin(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                        const LUFrontMaps& maps, int s, auto put) {
  const LUSymbolicRecord& symbolic = factor.symbolic;
  const int side = factor.blockSize;
  const int end = symbolic.supernodeStart[s + 1] * side;
  const auto offer = [&](int64_t entry, int row, int column) {
    if (!maps.rows.holds(row) || !maps.columns.holds(column)) return;
    const T value = BlockAt(matrix.values, entry, side)(row % side, column % side);
    put(row, column, factor.scaled(value, row, column));
  };

  for (const int column : maps.columns.indices()) {
    if (column >= end) continue;
    const int stored = symbolic.columnOrder[column / side];
    ForEachEntryOfColumn(matrix.structure, stored, [&](int64_t entry, int storedRow) {
      const int position = symbolic.rowPosition[storedRow];
      if (position >= symbolic.middleEnd()) return;  // The maps may not reach an ignored row.
      for (int i = 0; i < side; ++i) offer(entry, position * side + i, column);
    });
  }
  for (const int row : maps.rows.indices()) {
    if (row >= end) continue;
    const EntryRange entries = symbolic.rowPatternOf(row / side);
    for (int64_t q = entries.begin; q < entries.end; ++q) {
      for (int j = 0; j < side; ++j)
        offer(symbolic.rowPatternSource[q], row, symbolic.rowPatternColumn[q] * side + j);
    }
  }
}

// Each source waits at the next supernode that needs it, so that none has to search its
// descendants.
class WaitingSources {
 public:
  static constexpr int kNowhere = std::numeric_limits<int>::max();

  // Takes 8 bytes for each supernode.
  WaitingSources(Carver& workspace, int supernodeCount)
      : first_(workspace.takeFilled<int32_t>(supernodeCount, kNowhere)),
        next_(workspace.take<int32_t>(supernodeCount)) {}

  void add(int source, int target) {
    if (target != kNowhere) next_[source] = std::exchange(first_[target], source);
  }

  // Whether action(source) succeeds for all that wait at the target.
  bool allOf(int target, auto action) const {
    int source = first_[target];
    while (source != kNowhere && action(source)) source = next_[source];
    return source == kNowhere;
  }

  // Calls visit(source) for those that wait at the target. It may add them to a later one.
  void drain(int target, auto visit) {
    for (int source = first_[target]; source != kNowhere;)
      visit(std::exchange(source, next_[source]));
  }

 private:
  std::span<int32_t> first_;
  std::span<int32_t> next_;
};

// One term of the sum, restricted to some of its rows and columns.
template <Element T>
class StoredProduct {
 public:
  // Takes 16 bytes for each index.
  StoredProduct(const LUSymbolicRecord& symbolic, Carver& workspace)
      : rowRoutes_(workspace.take<LURoute>(symbolic.scalarDimension)),
        columnRoutes_(workspace.take<LURoute>(symbolic.scalarDimension)),
        x_(symbolic.options),
        y_(symbolic.options),
        product_(symbolic.options) {}

  // Subtracts the source's L U from `target`, or for the axis of columns its transpose. rowOf and
  // columnOf give the place of an index in `target`, or LUFrontMap::kAbsent. Reports a failed
  // allocation, and then returns false.
  [[nodiscard]] bool subtract(const LUFront<T>& source, LUAxis axis, MatrixView<T> target,
                              auto rowOf, auto columnOf) {
    const auto columns = Route(source, Other(axis), columnOf, columnRoutes_);
    if (columns.empty()) return true;
    const auto rows = Route(source, axis, rowOf, rowRoutes_);
    return rows.empty() || subtractRouted(source, axis, target, rows, columns);
  }

 private:
  using Routes = std::span<const LURoute>;

  static Routes Route(const LUFront<T>& source, LUAxis axis, auto placeOf,
                      std::span<LURoute> routes) {
    size_t count = 0;
    ForEachUneliminated(source, axis, [&](int from, int index) {
      if (const int to = placeOf(index); to != LUFrontMap::kAbsent) routes[count++] = {from, to};
    });
    return routes.first(count);
  }

  bool subtractRouted(const LUFront<T>& source, LUAxis axis, MatrixView<T> target, Routes rows,
                      Routes columns);

  std::span<LURoute> rowRoutes_;
  std::span<LURoute> columnRoutes_;
  ScratchMatrix<T> x_;
  ScratchMatrix<T> y_;
  ScratchMatrix<T> product_;
};

}  // namespace norv
