// Hands out the consecutive, aligned pieces of one block.
//
// A piece that would pass the end means that a size formula disagrees with its layout. That is a
// fault of ours, never of the input, and it stops the process before memory can be overwritten.
#pragma once

#include "core/allocation.h"
#include "core/checked_size.h"

#include <norv/unchecked/matrix.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace norv {

// A copy carves the same bytes again: pass one by value to lend what is left as scratch.
class Carver {
 public:
  Carver(void* block, size_t bytes) : next_(static_cast<std::byte*>(block)), end_(next_ + bytes) {}
  explicit Carver(std::span<std::byte> block) : Carver(block.data(), block.size()) {}
  explicit Carver(const Allocation& block) : Carver(block.bytes()) {}

  // `count` uninitialised objects, at the next multiple of `alignment` (a power of two).
  template <typename T>
  std::span<T> take(CheckedSize count, size_t alignment = std::max<size_t>(alignof(T), 8)) {
    const size_t padding = paddingTo(alignment);
    if (count == 0 && padding > remaining()) return {};
    if (count * sizeof(T) + padding > remaining()) _NorvTrap();
    T* const piece = reinterpret_cast<T*>(next_ + padding);
    next_ += padding + count.value() * sizeof(T);
    return {piece, count.value()};
  }

  // `count` copies of `value`.
  template <typename T>
  std::span<T> takeFilled(CheckedSize count, T value) {
    const std::span<T> piece = take<T>(count);
    std::fill(piece.begin(), piece.end(), value);
    return piece;
  }

  // As many objects as still fit.
  template <typename T>
  std::span<T> takeRest() {
    return take<T>((remaining() - std::min(remaining(), paddingTo(8))) / sizeof(T));
  }

  std::byte* position() const { return next_; }
  size_t remaining() const { return size_t(end_ - next_); }

 private:
  size_t paddingTo(size_t alignment) const {
    return -reinterpret_cast<uintptr_t>(next_) & (alignment - 1);
  }

  std::byte* next_;
  std::byte* end_;
};

}  // namespace norv
