// The blocks that travel between fronts and their parents. Fronts are numbered in a postorder, so
// whether they are taken upwards or downwards, the blocks that are needed next were pushed last.
#pragma once

#include "core/carver.h"

#include <cassert>
#include <span>

namespace norv {

template <typename T>
class ContributionStack {
 public:
  ContributionStack(int frontCount, CheckedSize capacity, Carver& workspace)
      : blockOf_(workspace.take<T*>(frontCount)),
        elements_(workspace.take<T>(capacity)),
        top_(elements_.data()) {}

  T* push(int f, int64_t size) {
    blockOf_[f] = std::exchange(top_, top_ + size);
    assert(top_ <= elements_.data() + elements_.size());
    return blockOf_[f];
  }

  T* blockOf(int f) const { return blockOf_[f]; }

  // Pops the block of front f, and all that were pushed after it.
  void pop(int f) { top_ = blockOf_[f]; }

  // Pops the blocks of these fronts, which were pushed last and in this order.
  void pop(std::span<const int32_t> fronts) {
    if (!fronts.empty()) pop(fronts.front());
  }

 private:
  std::span<T*> blockOf_;
  std::span<T> elements_;
  T* top_;
};

}  // namespace norv
