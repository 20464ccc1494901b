// A size that remembers having overflowed, so that a whole formula needs one test at its end.
#pragma once

#include <concepts>
#include <cstddef>
#include <limits>
#include <utility>

namespace norv {

class CheckedSize {
 public:
  constexpr CheckedSize() = default;

  // A negative count is an overflow.
  template <std::integral Integer>
  constexpr CheckedSize(Integer count)
      : value_(std::cmp_less(count, 0) ? kOverflow : size_t(count)) {}

  constexpr bool overflowed() const { return value_ == kOverflow; }

  // All ones after an overflow: a size that no allocation can have.
  constexpr size_t value() const { return value_; }

  friend constexpr CheckedSize operator+(CheckedSize a, CheckedSize b) {
    size_t sum = 0;
    return __builtin_add_overflow(a.value_, b.value_, &sum) ? kOverflow : sum;
  }

  friend constexpr CheckedSize operator*(CheckedSize a, CheckedSize b) {
    size_t product = 0;
    if (a.overflowed() || b.overflowed()) return kOverflow;
    return __builtin_mul_overflow(a.value_, b.value_, &product) ? kOverflow : product;
  }

  constexpr CheckedSize& operator+=(CheckedSize other) { return *this = *this + other; }

  // An overflowed size is the largest of all, so std::max keeps it.
  friend constexpr auto operator<=>(CheckedSize, CheckedSize) = default;

 private:
  static constexpr size_t kOverflow = std::numeric_limits<size_t>::max();

  size_t value_ = 0;
};

}  // namespace norv
