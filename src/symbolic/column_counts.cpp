// The column counts of a factor in nearly linear time, by the method of Gilbert, Ng and Peyton.
//
// The columns that hold row i form a subtree with root i. Add the row's weight at each leaf of that
// subtree, and take it off again where the paths from two consecutive leaves meet and above the
// root: the sum over the descendants of a column is then its count.

#include "core/sparse_matrix.h"
#include "symbolic/elimination_tree.h"
#include "symbolic/rows_by_start.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace norv {
namespace {

// Is given the columns in postorder: addEntry for the rows of each, then finishColumn.
class ColumnCounter {
 public:
  ColumnCounter(Weights weights, Permutation ordering, std::span<const int32_t> parent,
                std::span<int32_t> count, Carver& work)
      : weights_(weights),
        ordering_(ordering),
        parent_(parent),
        count_(count),
        firstDescendant_(work.take<int32_t>(ordering.size(), alignof(int32_t))),
        ancestor_(work.take<int32_t>(ordering.size(), alignof(int32_t))),
        previousLeaf_(work.take<int32_t>(ordering.size(), alignof(int32_t))) {
    std::ranges::fill(previousLeaf_, kNoNode);
    std::iota(ancestor_.begin(), ancestor_.end(), 0);
    std::iota(firstDescendant_.begin(), firstDescendant_.end(), 0);
    for (int k = 0; k < ordering.size(); ++k) {
      const int first = firstDescendant_[k];
      count[k] = first == k ? weights[ordering.order[k]] : 0;
      if (parent[k] == kNoNode) continue;
      firstDescendant_[parent[k]] = std::min(firstDescendant_[parent[k]], first);
    }
  }

  // Column k, a position, has an entry in `row`, a matrix index.
  void addEntry(int row, int k) {
    if (ordering_.position[row] <= k) return;
    const int previous = previousLeaf_[row];
    if (previous >= firstDescendant_[k]) return;  // The row reaches k from below: k is no leaf.
    previousLeaf_[row] = k;
    add(k, weights_[row]);
    if (previous != kNoNode) add(lowestUnfinishedAncestor(previous), -weights_[row]);
  }

  void finishColumn(int k) {
    if (parent_[k] == kNoNode) return;
    ancestor_[k] = parent_[k];
    add(parent_[k], count_[k] - weights_[ordering_.order[k]]);
  }

 private:
  // A count fits in 32 bits in the end, but may wrap on the way.
  void add(int k, int32_t weight) { count_[k] = int32_t(uint32_t(count_[k]) + uint32_t(weight)); }

  int lowestUnfinishedAncestor(int node) {
    int root = node;
    while (ancestor_[root] != root) root = ancestor_[root];
    while (node != root) node = std::exchange(ancestor_[node], root);
    return root;
  }

  Weights weights_;
  Permutation ordering_;
  std::span<const int32_t> parent_;
  std::span<int32_t> count_;
  std::span<int32_t> firstDescendant_;
  std::span<int32_t> ancestor_;
  std::span<int32_t> previousLeaf_;  // By matrix index.
};

}  // namespace

void ComputeColumnCounts(const NorvMatrixStructure& symmetric, Weights weights,
                         Permutation ordering, std::span<const int32_t> parent,
                         std::span<int32_t> count, Carver work) {
  ColumnCounter counter(weights, ordering, parent, count, work);
  for (int k = 0; k < ordering.size(); ++k) {
    for (const int row : RowsInSweep(symmetric, ordering.order, k)) counter.addEntry(row, k);
    counter.finishColumn(k);
  }
}

// Each row of A is entered into its first column alone; elimination fills in the rest of its
// clique.
void ComputeColumnCounts(const NormalPattern& pattern, Permutation ordering,
                         std::span<const int32_t> parent, std::span<int32_t> count, Carver work) {
  const int n = ordering.size();
  const auto takesPart = [&](int column) {
    return InRange(column, n) && pattern.columnWeights[column] != 0;
  };
  const auto startOf = [&](int row) {
    int start = n;
    for (const int column : RowsOf(pattern.byRows, row)) {
      if (takesPart(column)) start = std::min(start, ordering.position[column]);
    }
    return pattern.rowWeights[row] == 0 ? n : start;
  };
  const RowsByStart sorted(pattern.byRows.columnCount, n, startOf, work);

  ColumnCounter counter(pattern.columnWeights, ordering, parent, count, work);
  for (int k = 0; k < n; ++k) {
    for (int r = sorted.before[k]; r < sorted.before[k + 1]; ++r) {
      for (const int column : RowsInSweep(pattern.byRows, sorted.rows, r)) {
        if (takesPart(column)) counter.addEntry(column, k);
      }
    }
    counter.finishColumn(k);
  }
}

}  // namespace norv
