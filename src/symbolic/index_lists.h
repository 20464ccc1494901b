// Lists of indices stored back to back: a pattern by columns or by rows, or the structures of the
// supernodes.
#pragma once

#include "core/carver.h"

#include <cstdint>
#include <span>
#include "symbolic/counting_sort.h"

namespace norv {

struct IndexLists {
  std::span<int64_t> start;
  std::span<int32_t> index = {};

  std::span<int32_t> operator[](int i) const {
    return index.subspan(start[i], start[i + 1] - start[i]);
  }
};

// The `count` lists that forEachEntry(visit) describes by calling visit(list, index).
template <typename ForEachEntry>
IndexLists GatherLists(int count, Carver& storage, const ForEachEntry& forEachEntry) {
  const auto start = storage.take<int64_t>(CheckedSize(count) + 2);
  CountingSort sort(start);
  forEachEntry([&](int list, int) { sort.count(list); });
  const auto indices = storage.take<int32_t>(sort.finishCounting());
  forEachEntry([&](int list, int index) { indices[sort.place(list)] = index; });
  return {start, indices};
}

}  // namespace norv
