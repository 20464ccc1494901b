// The extra rows and columns of a front, under threshold pivoting.
//
// A front that takes rows of a contribution block must have room for all the block's columns, the
// delayed ones among them, and likewise with rows and columns exchanged. Each delayed index travels
// with a *tag*, the supernode that will have it as a candidate, and goes no further than that.
#pragma once

#include "core/carver.h"
#include "lu/contribution_block.h"
#include "lu/factor.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace norv {

// A set of tagged indices, for one target supernode after another.
class DelayedIndexList {
 public:
  // Takes 12 bytes for each index.
  DelayedIndexList(Carver& carve, int indexCount)
      : indices_(carve.take<int32_t>(indexCount, alignof(int32_t))),
        tags_(carve.take<int32_t>(indexCount, alignof(int32_t))),
        listedFor_(carve.take<int32_t>(indexCount, alignof(int32_t))) {
    std::ranges::fill(listedFor_, -1);
  }

  void begin(int target) {
    target_ = target;
    count_ = 0;
  }

  // Passes over a repeat, and over an index whose journey ends at the target or has ended before.
  void add(int index, int tag) {
    if (tag <= target_ || listedFor_[index] == target_) return;
    listedFor_[index] = target_;
    tags_[index] = tag;
    indices_[count_++] = index;
  }

  std::span<int32_t> indices() const { return indices_.first(count_); }
  int tagOf(int index) const { return tags_[index]; }

 private:
  std::span<int32_t> indices_;
  std::span<int32_t> tags_;       // By index.
  std::span<int32_t> listedFor_;  // By index: the last target that listed it.
  int target_ = 0;
  int count_ = 0;
};

// Lists the extra indices of `target` along one axis, in ascending order.
template <Element T>
void CollectDelayedIndices(const LUFactor<T>& factor, const LUContributionTable<T>& blocks,
                           int target, LUAxis axis, DelayedIndexList& list);

}  // namespace norv
