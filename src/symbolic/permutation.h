// An ordering is kept in both directions. Elimination trees are numbered by position.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace norv {

// inverse[map[i]] = i.
inline void Invert(std::span<const int32_t> map, std::span<int32_t> inverse) {
  for (size_t i = 0; i < map.size(); ++i) inverse[map[i]] = int32_t(i);
}

struct Permutation {
  std::span<int32_t> position;  // For each matrix index, its place in the factor.
  std::span<int32_t> order;     // For each place in the factor, the matrix index there.

  int size() const { return int(order.size()); }
};

// Moves the indices for which takesPart holds to the front of the order, each group in the order
// that it had, and returns their number.
inline int PutTakingPartFirst(Permutation lines, auto takesPart) {
  const auto isLeftOut = [&](int index) { return !takesPart(index); };
  std::ranges::copy(lines.order, lines.position.begin());  // The positions are written last.
  const auto end = std::remove_copy_if(lines.position.begin(), lines.position.end(),
                                       lines.order.begin(), isLeftOut);
  std::copy_if(lines.position.begin(), lines.position.end(), end, isLeftOut);
  Invert(lines.order, lines.position);
  return int(end - lines.order.begin());
}

}  // namespace norv
