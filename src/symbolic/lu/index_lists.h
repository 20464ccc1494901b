// Lists of indices stored back to back: a pattern by columns or by rows, or the structures of the
// supernodes.
#pragma once

#include "core/carver.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <span>

namespace norv {

struct IndexLists {
  std::span<int64_t> start;
  std::span<int32_t> index = {};

  std::span<int32_t> operator[](int i) const {
    return index.subspan(start[i], start[i + 1] - start[i]);
  }
};

// Lays out items by a key, keeping their order within each key: count() every item, call
// finishCounting(), then place() every item. List k is then from start[k] up to start[k + 1].
class CountingSort {
 public:
  // `start` has two entries more than there are keys.
  explicit CountingSort(std::span<int64_t> start) : start_(start) { std::ranges::fill(start, 0); }

  void count(int key) { ++start_[key + 2]; }

  // Returns the number of items.
  int64_t finishCounting() {
    std::partial_sum(start_.begin(), start_.end(), start_.begin());
    return start_.back();
  }

  int64_t place(int key) { return start_[key + 1]++; }

 private:
  std::span<int64_t> start_;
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
