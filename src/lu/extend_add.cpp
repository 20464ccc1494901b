// Every update moves a set of rows times a set of columns. Along each axis that set is either
//
//   a slice:   a range of the structure, and the free extra indices that the target holds; or
//   the rest:  the delayed pivots, the structure from an offset on, and all free extra indices.
//
// A row slice is a slice of rows times the rest of the columns, a column slice the other way round,
// and the whole block is the rest of both. A slice leaves the block for good, so every element is
// delivered exactly once.

#include "lu/extend_add.h"

namespace norv {
namespace {

// The rows, or the columns, that one update moves.
class Selection {
 public:
  template <Element T>
  Selection(LUAxis axis, const LUUpdate& update, const LUFront<T>& source,
            LUContributionBlock<T>& block, const LUFrontMaps& maps)
      : axis_(source[axis]), state_(block[axis]), map_(maps[axis]) {
    const bool rows = axis == LUAxis::kRows;
    isSlice_ =
        update.kind == (rows ? LUContributionKind::kRowSlice : LUContributionKind::kColumnSlice);
    firstDelayed_ = isSlice_ ? source.pivotCount : source.eliminatedCount;
    begin_ = source.pivotCount + (rows ? update.rowStart : update.columnStart) * axis_.blockSize;
    end_ = isSlice_ ? begin_ + update.extent * axis_.blockSize : axis_.firstExtra();
  }

  void forEachDelayed(auto visit) const { forRange(firstDelayed_, axis_.pivotCount, visit); }

  void forEachContributed(auto visit) const {
    forRange(begin_, end_, visit);
    forEachExtra([&](int i, int index) { visit(LURoute{axis_.firstExtra() + i, map_[index]}); });
  }

  void forEach(auto visit) const {
    forEachDelayed(visit);
    forEachContributed(visit);
  }

  // Marks a slice as gone. Returns whether that leaves nothing of the contribution.
  bool take() const {
    if (!isSlice_) return false;
    int taken = end_ - begin_;
    forEachExtra([&](int i, int) {
      state_.extraFlags[i] = 1;
      ++taken;
    });
    return (state_.remaining -= taken) == 0;
  }

 private:
  void forRange(int begin, int end, auto visit) const {
    axis_.forEach(begin, end, [&](int place, int index) { visit(LURoute{place, map_[index]}); });
  }

  void forEachExtra(auto visit) const {
    for (int i = 0; i < axis_.extraCount; ++i) {
      const int index = axis_.extraIndices()[i];
      if (!state_.extraFlags[i] && (!isSlice_ || map_.holds(index))) visit(i, index);
    }
  }

  const LUFrontAxis& axis_;
  LUContributionAxis& state_;
  const LUFrontMap& map_;
  bool isSlice_;
  int firstDelayed_;
  int begin_;
  int end_;
};

// Rows below the source's pivots, counted from there, by the part of the target that they land in.
struct RowRoutes {
  std::span<const LURoute> toPivotRows;
  std::span<const LURoute> toOtherRows;  // Counted from below the target's pivots.
};

RowRoutes RouteRows(const Selection& rows, int sourcePivots, int targetPivots,
                    std::span<LURoute> scratch) {
  int pivotRows = 0;
  int otherRows = 0;
  rows.forEachContributed([&](LURoute row) {
    if (row.to < targetPivots) {
      scratch[pivotRows++] = {row.from - sourcePivots, row.to};
    } else {
      scratch[targetPivots + otherRows++] = {row.from - sourcePivots, row.to - targetPivots};
    }
  });
  return {scratch.first(pivotRows), scratch.subspan(targetPivots, otherRows)};
}

template <Element T>
void ScatterAdd(std::span<const LURoute> routes, std::span<T> from, auto to) {
  for (const LURoute route : routes) to[route.to] += from[route.from];
}

template <Element T>
void AddSelection(const Selection& rows, const Selection& columns, const LUFront<T>& source,
                  const LUTarget<T>& target) {
  const LUFront<T>& front = target.front;
  rows.forEachDelayed([&](LURoute row) {
    columns.forEach(
        [&](LURoute column) { front(row.to, column.to) += source(row.from, column.from); });
  });

  const int k = front.pivotCount;
  const RowRoutes routes = RouteRows(rows, source.pivotCount, k, target.scratch);
  if (routes.toPivotRows.empty() && routes.toOtherRows.empty()) return;
  columns.forEach([&](LURoute column) {
    const std::span<T> values = column.from < source.pivotCount
                                    ? source.lower.column(column.from).subspan(source.pivotCount)
                                    : source.contribution.column(column.from - source.pivotCount);
    if (column.to < k) {
      ScatterAdd(routes.toPivotRows, values, front.lower.column(column.to));
      ScatterAdd(routes.toOtherRows, values, front.lower.column(column.to).subspan(k));
    } else {
      ScatterAdd(routes.toPivotRows, values, front.upper.row(column.to - k));
      if (!routes.toOtherRows.empty())
        ScatterAdd(routes.toOtherRows, values, front.contribution.column(column.to - k));
    }
  });
}

}  // namespace

template <Element T>
void ExtendAdd(const LUFactor<T>& factor, const LUUpdate& update, LUContributionTable<T>& blocks,
               const LUTarget<T>& target) {
  if (!blocks[update.source]) return;
  LUContributionBlock<T>& block = *blocks[update.source];
  LUFront<T> source = factor.front(update.source);
  if (block.values) {
    source.contribution = {static_cast<T*>(block.values.data()),
                           source.rowCount() - source.pivotCount, source.upper.rows()};
  }
  const Selection rows(LUAxis::kRows, update, source, block, target.maps);
  const Selection columns(LUAxis::kColumns, update, source, block, target.maps);

  LockContributionBlock(block);
  AddSelection(rows, columns, source, target);
  const bool exhausted = rows.take() || columns.take();
  UnlockContributionBlock(block);

  if (update.kind == LUContributionKind::kWholeBlock || (exhausted && !block.shared)) {
    blocks.release(update.source);
  } else if (exhausted) {
    block.values.reset();
  }
}

#define NORV_INSTANTIATE(T, Suffix)                                                     \
  template void ExtendAdd(const LUFactor<T>&, const LUUpdate&, LUContributionTable<T>&, \
                          const LUTarget<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
