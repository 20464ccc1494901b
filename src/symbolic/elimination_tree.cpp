// The tree is found by Liu's algorithm with path compression.

#include "symbolic/elimination_tree.h"

#include "core/sparse_matrix.h"

#include <algorithm>
#include <utility>
#include "symbolic/counting_sort.h"

namespace norv {
namespace {

// Makes k the root of the tree that holds `node`, and shortens the way there for next time.
void AttachTo(int k, int node, std::span<int32_t> ancestor, std::span<int32_t> parent) {
  for (int next; (next = std::exchange(ancestor[node], k)) != k; node = next) {
    if (next == kNoNode) {
      parent[node] = k;
      return;
    }
  }
}

}  // namespace

void ComputeEliminationTree(const NorvMatrixStructure& symmetric, Permutation ordering,
                            std::span<int32_t> parent, Carver work) {
  const int n = ordering.size();
  const auto ancestor = work.take<int32_t>(n, alignof(int32_t));
  for (int k = 0; k < n; ++k) {
    parent[k] = ancestor[k] = kNoNode;
    for (const int row : RowsInSweep(symmetric, ordering.order, k)) {
      if (ordering.position[row] < k) AttachTo(k, ordering.position[row], ancestor, parent);
    }
  }
}

// The columns of a row of A are a clique in A^T A; joining each to the one before gives the same
// tree.
void ComputeEliminationTree(const NormalPattern& pattern, Permutation ordering,
                            std::span<int32_t> parent, Carver work) {
  const int m = pattern.byColumns.rowCount;
  const int n = ordering.size();
  const auto ancestor = work.take<int32_t>(n, alignof(int32_t));
  const auto rowLastColumn = work.take<int32_t>(m, alignof(int32_t));
  std::ranges::fill(rowLastColumn, kNoNode);
  for (int k = 0; k < n; ++k) {
    parent[k] = ancestor[k] = kNoNode;
    if (pattern.columnWeights[ordering.order[k]] == 0) continue;
    for (const int row : RowsInSweep(pattern.byColumns, ordering.order, k)) {
      if (!InRange(row, m) || pattern.rowWeights[row] == 0) continue;
      const int previous = std::exchange(rowLastColumn[row], k);
      // A repeated entry meets its own column, which must not become its own parent.
      if (previous != kNoNode && previous != k) AttachTo(k, previous, ancestor, parent);
    }
  }
}

// Parents have higher numbers than their children, so no search is needed: one sweep up measures
// the subtrees, and one sweep down deals out their ranges, each from the end of its parent's.
void PostorderEliminationTree(std::span<int32_t> parent, Permutation ordering, Carver work) {
  const int n = ordering.size();
  const auto renumbered = work.take<int32_t>(n, alignof(int32_t));
  const auto scratch = work.take<int32_t>(n, alignof(int32_t));

  const auto subtreeSize = renumbered;  // Each is replaced as soon as it has been used.
  std::ranges::fill(subtreeSize, 1);
  for (int k = 0; k < n; ++k) {
    if (parent[k] != kNoNode) subtreeSize[parent[k]] += subtreeSize[k];
  }

  const auto freeEnd = scratch;
  int32_t forestEnd = n;
  for (int k = n - 1; k >= 0; --k) {
    int32_t& end = parent[k] == kNoNode ? forestEnd : freeEnd[parent[k]];
    freeEnd[k] = end - 1;
    end -= subtreeSize[k];
    renumbered[k] = freeEnd[k];
  }

  const auto newParent = scratch;
  for (int k = 0; k < n; ++k) {
    newParent[renumbered[k]] = parent[k] == kNoNode ? kNoNode : renumbered[parent[k]];
  }
  std::ranges::copy(newParent, parent.begin());
  for (int32_t& position : ordering.position) position = renumbered[position];
  Invert(ordering.position, ordering.order);
}

void BuildChildLists(std::span<const int32_t> parent, std::span<int32_t> childStart,
                     std::span<int32_t> children) {
  CountingSort sort(childStart.first(parent.size() + 2));
  for (const int p : parent) {
    if (p != kNoNode) sort.count(p);
  }
  sort.finishCounting();
  for (int s = 0; s < int(parent.size()); ++s) {
    if (parent[s] != kNoNode) children[sort.place(parent[s])] = s;
  }
}

}  // namespace norv
