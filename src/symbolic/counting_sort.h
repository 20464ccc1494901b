// Lays out items by a key, keeping their order within each key: count() every item, call
// finishCounting(), then place() every item. List k is then from start[k] up to start[k + 1].
#pragma once

#include <algorithm>
#include <numeric>
#include <span>

namespace norv {

// Key k is counted in start[k + 2] and filled through start[k + 1], which ends up as its end.
template <typename Offset>
class CountingSort {
 public:
  // `start` has two entries more than there are keys.
  explicit CountingSort(std::span<Offset> start) : start_(start) { std::ranges::fill(start, 0); }

  void count(int key) { ++start_[key + size_t{2}]; }

  // Returns the number of items.
  Offset finishCounting() {
    std::partial_sum(start_.begin(), start_.end(), start_.begin());
    return start_.back();
  }

  Offset place(int key) { return start_[key + 1]++; }

 private:
  std::span<Offset> start_;
};

}  // namespace norv
