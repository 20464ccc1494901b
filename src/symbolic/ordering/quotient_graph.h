// What the two minimum-degree orderings share in keeping their quotient graphs, where the clique
// that a pivot fills in is stored as a mere list of its vertices, called an element.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

namespace norv {

// A row or column with more entries than this, out of `length`, is dense. It would be met in nearly
// every step and teach nothing, so it is left out.
inline int DenseThreshold(int length) { return std::max(16, int(10 * std::sqrt(double(length)))); }

// Hands out ever higher values to mark nodes with, so that old marks need no clearing.
class Stamps {
 public:
  // The first of `count` consecutive values, all above the mark of every node. Marks start at 0.
  template <typename Node>
  int32_t take(int32_t count, std::span<Node> nodes) {
    if (next_ > std::numeric_limits<int32_t>::max() - count) [[unlikely]] {
      for (Node& node : nodes) node.mark = 0;
      next_ = 1;
    }
    return std::exchange(next_, next_ + count);
  }

 private:
  int32_t next_ = 1;
};

// The weight that a clique has outside a new element is counted down in its mark, from stamp +
// cliqueWeight, as their common vertices are met. Returns the mark after one more. An old mark lies
// below the stamp, and so loses the unsigned comparison; a branch here could not be predicted.
inline int32_t CountDown(int32_t mark, int32_t stamp, int32_t cliqueWeight, int32_t vertexWeight) {
  const uint32_t outside = std::min(uint32_t(mark) - uint32_t(stamp), uint32_t(cliqueWeight));
  return stamp + int32_t(outside) - vertexWeight;
}

// Moves the live lists to the front of `pool`, and returns where they end. The list of a node is
// the `length` entries from `start` on; no entry of the pool is negative.
template <typename Node, typename IsLive>
int64_t CompactPool(std::span<int32_t> pool, std::span<Node> nodes, IsLive&& isLive) {
  // Each list trades its first entry for its owner's name, so that one sweep can find them all.
  for (int i = 0; i < int(nodes.size()); ++i) {
    Node& node = nodes[i];
    if (node.length > 0 && isLive(i)) node.start = std::exchange(pool[node.start], ~i);
  }
  int64_t end = 0;
  for (int64_t from = 0; from < std::ssize(pool);) {
    const int32_t entry = pool[from++];
    if (entry >= 0) continue;
    Node& node = nodes[~entry];
    pool[end] = int32_t(node.start);
    node.start = end++;
    for (int k = 1; k < node.length; ++k) pool[end++] = pool[from++];
  }
  return end;
}

}  // namespace norv
