#include "symbolic/qr/front_tree.h"

#include "symbolic/supernode_forest.h"

#include <algorithm>
#include "symbolic/cost_model.h"

namespace norv {
namespace {

// A front's size in units of weight.
struct FrontSize {
  int rows;
  int columns;
  int pivots;

  int contributionRows() const { return std::min(rows, columns) - pivots; }
};

FrontSize Merged(FrontSize child, FrontSize parent) {
  return {parent.rows - child.contributionRows() + child.rows, parent.columns + child.pivots,
          parent.pivots + child.pivots};
}

// The time of a front, in flops at peak speed: its factorization, a fixed overhead, and moving its
// contribution block. The mixed precisions decide ties, and with them the fronts.
float Cost(FrontSize front, uint64_t unit) {
  const auto scalars = [&](int weight) { return float(uint64_t(weight) * unit); };
  const float low = scalars(std::min(front.rows, front.columns));
  const float high = scalars(std::max(front.rows, front.columns));
  const auto flops = float(-double(2 * low * low * low) / 3 + double(2 * high * low * low));
  return flops / KernelEfficiency(front.columns * unit) + kFrontOverhead +
         (low - scalars(front.pivots)) * kPassingCost * scalars(front.columns - front.pivots);
}

// The rows of each block column's own front: those that begin in it, and those that its children
// pass up. Returns false if they are fewer than its pivots. That is tested here, column by column,
// because in a merged front the rows of other columns would hide it.
bool CountRows(const NormalPattern& pattern, const FrontTree& tree, std::span<int32_t> rows,
               Carver work) {
  const auto isTaken = work.takeFilled<uint8_t>(pattern.byColumns.rowCount, false);
  std::ranges::fill(rows, 0);
  for (int k = 0; k < tree.ordering.size(); ++k) {
    const int width = pattern.columnWeights[tree.ordering.order[k]];
    if (width == 0) continue;
    for (const int row : RowsInSweep(pattern.byColumns, tree.ordering.order, k))
      rows[k] += !std::exchange(isTaken[row], true) * pattern.rowWeights[row];
    if (rows[k] < width) return false;
    if (tree.parent[k] != kNoNode)
      rows[tree.parent[k]] += FrontSize{rows[k], tree.count[k], width}.contributionRows();
  }
  return true;
}

}  // namespace

bool FormQRFronts(const FactoredPattern& pattern, bool amalgamate, FrontTree& tree, Carver work) {
  const NormalPattern normal = pattern.normal();
  ComputeEliminationTree(normal, tree.ordering, tree.parent, work);
  PostorderEliminationTree(tree.parent, tree.ordering, work);
  ComputeColumnCounts(normal, tree.ordering, tree.parent, tree.count, work);
  const auto rows = work.take<int32_t>(tree.ordering.size());
  if (!CountRows(normal, tree, rows, work)) return false;

  SupernodeForest forest(normal.columnWeights, tree.ordering, tree.parent, tree.count, work);
  const auto sizeOf = [&](int k) { return FrontSize{rows[k], forest.count(k), forest.width(k)}; };
  const auto mergeWhere = [&](auto accept) {
    forest.mergeWhere([&](int child, int k) {
      if (!accept(child, k)) return false;
      rows[k] = Merged(sizeOf(child), sizeOf(k)).rows;
      return true;
    });
  };
  mergeWhere([&](int child, int k) { return forest.fitsExactly(child, k); });
  if (amalgamate) {
    const int unit = normal.columnWeights.unit(pattern.blockSize());
    mergeWhere([&](int child, int k) {
      return Cost(sizeOf(child), unit) + Cost(sizeOf(k), unit) >
             Cost(Merged(sizeOf(child), sizeOf(k)), unit);
    });
  }
  tree.frontCount = forest.renumber(tree.starts);
  return true;
}

}  // namespace norv
