// Consecutive indices: of rows, of pivots, of reflectors, of positions in an order.
#pragma once

#include <cstdint>

namespace norv {

// From `begin` up to, but without, `end`.
struct IndexRange {
  int begin;
  int end;

  int size() const { return end - begin; }
  bool contains(int i) const { return uint32_t(i) - uint32_t(begin) < uint32_t(size()); }
};

}  // namespace norv
