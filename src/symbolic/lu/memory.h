// The arrays of the LU analysis whose lengths are not known beforehand, and which therefore come
// from the caller's allocator rather than from the workspace.
//
// A failure is reported once and then remembered, so a loop that grows an array need not test each
// step: the array stays valid, only incomplete.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>
#include <utility>
#include "core/reported_allocation.h"

namespace norv {

class AnalysisMemory {
 public:
  explicit AnalysisMemory(const NorvSymbolicFactorOptions& options) : options_(options) {}

  bool failed() const { return failed_; }

  Allocation allocate(CheckedSize bytes) {
    if (failed_) return {};
    Allocation block = AllocateOrReport(options_, bytes);
    failed_ = !block;
    return block;
  }

  // Gives a field of the record, which will release it, a new array in place of any that it had.
  template <typename T>
  [[nodiscard]] bool assign(std::span<T>& field, CheckedSize count) {
    Allocation block = allocate(count * sizeof(T));
    if (!block) return false;
    release(field);
    field = {static_cast<T*>(block.detach()), count.value()};
    return true;
  }

  template <typename T>
  [[nodiscard]] bool assignCopy(std::span<T>& field, std::span<T> items) {
    if (!assign(field, items.size())) return false;
    std::ranges::copy(items, field.begin());
    return true;
  }

  template <typename T>
  void release(std::span<T> field) const {
    if (field.data()) options_.release(field.data());
  }

 private:
  const NorvSymbolicFactorOptions& options_;
  bool failed_ = false;
};

template <typename T>
class GrowingArray {
 public:
  // Room that is never written to costs next to nothing, so the guess should be generous.
  GrowingArray(AnalysisMemory& memory, int64_t guess) : memory_(memory), guess_(guess) {}

  int64_t size() const { return size_; }
  std::span<T> items() const { return {static_cast<T*>(block_.data()), size_t(size_)}; }
  T& operator[](int64_t i) const { return items()[i]; }

  // New items are uninitialised.
  [[nodiscard]] bool resize(int64_t size) {
    if (size > capacity_ && !grow(size)) return false;
    size_ = size;
    return true;
  }

  void truncate(int64_t size) {
    assert(size <= size_);
    size_ = size;
  }

  // Loses the item if memory has run out.
  bool append(const T& item) {
    if (!resize(size_ + 1)) return false;
    items().back() = item;
    return true;
  }

  // Hands the items over to a field of the record, and may not be used again.
  std::span<T> detach() { return {static_cast<T*>(block_.detach()), size_t(size_)}; }

 private:
  bool grow(int64_t size) {
    const int64_t capacity = std::max({size, 2 * capacity_, guess_});
    Allocation larger = memory_.allocate(CheckedSize(capacity) * sizeof(T));
    if (!larger) return false;
    std::ranges::copy(items(), static_cast<T*>(larger.data()));
    block_ = std::move(larger);
    capacity_ = capacity;
    return true;
  }

  AnalysisMemory& memory_;
  int64_t guess_;
  Allocation block_;
  int64_t size_ = 0;
  int64_t capacity_ = 0;
};

}  // namespace norv
