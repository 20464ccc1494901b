/*
 * Sets up the forest from a postordered tree and, once merging is over, turns it into consecutive
 * supernodes. The constructor already gives columns of weight 0 their final places, at the back.
 * renumber() then overwrites the child lists, parents and counts that merging relies on, so it
 * comes last and runs once.
 */
#include "symbolic/supernode_forest.h"

#include <utility>

namespace norv {

SupernodeForest::SupernodeForest(Weights weights, Permutation ordering, std::span<int32_t> parent,
                                 std::span<int32_t> count, Carver work)
    : ordering_(ordering),
      parent_(parent),
      count_(count),
      nodes_(work.take<Node>(ordering.size(), alignof(Node))) {
  const int n = ordering.size();
  int lastFree = n - 1;
  for (int k = 0; k < n; ++k) {
    const int column = ordering.order[k];
    nodes_[k] = {weights[column], kNoNode, kNoNode, kNoNode};
    if (!isSupernode(k)) ordering.position[column] = lastFree--;
  }
  // Pushing from the highest position down leaves each child list in increasing order.
  for (int k = n - 1; k >= 0; --k) {
    if (parent[k] == kNoNode) continue;
    nodes_[k].nextSibling = std::exchange(nodes_[parent[k]].firstChild, k);
  }
}

int SupernodeForest::renumber(std::span<int32_t> starts) {
  // The child lists are done with, and their place takes the supernode of each column.
  const auto supernodeOf = [&](int k) -> int32_t& { return nodes_[k].firstChild; };

  int supernodeCount = 0;
  int position = 0;
  for (int k = 0; k < ordering_.size(); ++k) {
    if (!isSupernode(k)) continue;
    const int s = supernodeCount++;
    starts[s] = position;
    // s never exceeds k, so no entry is overwritten before it is read. The parent stays a column
    // for now, since its supernode is numbered later.
    count_[s] = count_[k];
    parent_[s] = parent_[k];
    for (int member = k; member != kNoNode; member = nodes_[member].nextColumn) {
      supernodeOf(member) = s;
      // The order is still read by old positions, so it is rebuilt only after the loop.
      ordering_.position[ordering_.order[member]] = position++;
    }
  }
  starts[supernodeCount] = position;

  Invert(ordering_.position, ordering_.order);
  for (int32_t& parent : parent_.first(supernodeCount)) {
    if (parent != kNoNode) parent = supernodeOf(parent);
  }
  return supernodeCount;
}

}  // namespace norv
