// An ordering is kept in both directions. Elimination trees are numbered by position.
#pragma once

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

}  // namespace norv
