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

  int delayedCount() const { return axis_.pivotCount - firstDelayed_; }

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

// Routes along one axis by the part of the target that they land in, with `from` counted from
// `origin`.
struct SplitRoutes {
  std::span<const LURoute> toPivots;
  std::span<const LURoute> toOthers;  // Counted from the target's first place after its pivots.
};

SplitRoutes Split(const auto& forEachRoute, int origin, int targetPivots,
                  std::span<LURoute> scratch) {
  int pivots = 0;
  int others = 0;
  forEachRoute([&](LURoute route) {
    if (route.to < targetPivots) {
      scratch[pivots++] = {route.from - origin, route.to};
    } else {
      scratch[targetPivots + others++] = {route.from - origin, route.to - targetPivots};
    }
  });
  return {scratch.first(pivots), scratch.subspan(targetPivots, others)};
}

template <Element T>
void ScatterAdd(std::span<const LURoute> routes, std::span<const T> from, auto to) {
  for (const LURoute route : routes) to[route.to] += from[route.from];
}

// Adds a column of the source into column `to` of the target, along the routed rows.
template <Element T>
void AddColumn(const LUFront<T>& front, int to, const SplitRoutes& rows, std::span<const T> from) {
  const int k = front.pivotCount;
  if (to < k) {
    ScatterAdd(rows.toPivots, from, front.lower.column(to));
    ScatterAdd(rows.toOthers, from, front.lower.column(to).subspan(k));
  } else {
    ScatterAdd(rows.toPivots, from, front.upper.row(to - k));
    if (!rows.toOthers.empty()) ScatterAdd(rows.toOthers, from, front.contribution.column(to - k));
  }
}

// Adds a row of the source into row `to` of the target, along the routed columns.
template <Element T>
void AddRow(const LUFront<T>& front, int to, const SplitRoutes& columns, std::span<const T> from) {
  const int k = front.pivotCount;
  ScatterAdd(columns.toPivots, from, front.lower.row(to));
  if (to < k) {
    ScatterAdd(columns.toOthers, from, front.upper.column(to));
  } else if (!columns.toOthers.empty()) {
    ScatterAdd(columns.toOthers, from, front.contribution.row(to - k));
  }
}

// The source holds its delayed columns by columns, its delayed rows by rows, and its contribution
// by columns, and each is read in that direction.
template <Element T>
void AddSelection(const Selection& rows, const Selection& columns, const LUPassedOn<T>& source,
                  const LUTarget<T>& target) {
  const LUFront<T>& front = target.front;
  const int k = front.pivotCount;
  if (columns.delayedCount() > 0) {
    const SplitRoutes allRows =
        Split([&](auto visit) { rows.forEach(visit); }, source.firstDelayed(), k, target.scratch);
    columns.forEachDelayed([&](LURoute column) {
      AddColumn(front, column.to, allRows, source.delayedColumn(column.from));
    });
  }

  const SplitRoutes otherRows = Split([&](auto visit) { rows.forEachContributed(visit); },
                                      source.pivotCount(), k, target.scratch);
  if (!otherRows.toPivots.empty() || !otherRows.toOthers.empty()) {
    columns.forEachContributed([&](LURoute column) {
      AddColumn(front, column.to, otherRows, source.contributionColumn(column.from));
    });
  }
  if (rows.delayedCount() > 0) {
    const SplitRoutes otherColumns = Split([&](auto visit) { columns.forEachContributed(visit); },
                                           source.pivotCount(), k, target.columnScratch);
    rows.forEachDelayed(
        [&](LURoute row) { AddRow(front, row.to, otherColumns, source.delayedRow(row.from)); });
  }
}

}  // namespace

template <Element T>
void ExtendAdd(const LUFactor<T>& factor, const LUUpdate& update, LUContributionTable<T>& blocks,
               const LUTarget<T>& target) {
  if (!blocks[update.source]) return;
  LUContributionBlock<T>& block = *blocks[update.source];
  const LUFront<T> source = factor.front(update.source);
  const Selection rows(LUAxis::kRows, update, source, block, target.maps);
  const Selection columns(LUAxis::kColumns, update, source, block, target.maps);

  LockContributionBlock(block);
  AddSelection(rows, columns, LUPassedOn<T>(source, block), target);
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
