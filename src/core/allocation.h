// A block of memory that goes back to its allocator on every path out.
#pragma once

#include "core/checked_size.h"
#include "platform/huge_pages.h"

#include <norv/symbolic.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <span>
#include <utility>

namespace norv {

// A pair of callbacks: the caller's, or by default the system's.
struct Allocator {
  Allocator() = default;
  Allocator(const NorvSymbolicFactorOptions& options)
      : allocate(options.allocate), release(options.release) {}

  void* (*allocate)(size_t) = std::malloc;
  void (*release)(void*) = std::free;
};

class Allocation {
 public:
  Allocation() = default;

  // Tests false on failure. An overflowed size fails without being asked for, and an empty one is
  // asked for as one byte, since an allocator may answer 0 bytes with NULL.
  Allocation(Allocator allocator, CheckedSize bytes)
      : data_(bytes.overflowed() ? nullptr
                                 : allocator.allocate(std::max<size_t>(bytes.value(), 1))),
        size_(bytes.value()),
        release_(allocator.release) {
    // How a caller's own allocator backs its memory is the caller's business.
    if (data_ && size_ >= platform::kHugePageThreshold &&
        allocator.allocate == Allocator{}.allocate) {
      platform::PreferHugePages(data_, size_);
    }
  }

  // From the system allocator.
  explicit Allocation(CheckedSize bytes) : Allocation(Allocator{}, bytes) {}

  Allocation(Allocation&& other) noexcept { *this = std::move(other); }

  Allocation& operator=(Allocation&& other) noexcept {
    reset();
    data_ = other.detach();
    size_ = other.size_;
    release_ = other.release_;
    return *this;
  }

  ~Allocation() { reset(); }

  explicit operator bool() const { return data_ != nullptr; }
  void* data() const { return data_; }

  // The size that was asked for, also after a failure, for its message.
  size_t size() const { return size_; }

  std::span<std::byte> bytes() const { return {static_cast<std::byte*>(data_), data_ ? size_ : 0}; }

  // Hands the block over to a new owner.
  [[nodiscard]] void* detach() { return std::exchange(data_, nullptr); }

  void reset() {
    if (data_) release_(detach());
  }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  void (*release_)(void*) = nullptr;
};

}  // namespace norv
