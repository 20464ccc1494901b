// Small counts as compile-time constants, for kernels that keep their operands in registers.
#pragma once

#include <type_traits>
#include <utility>

namespace norv::dense {

// Calls body(0), ..., body(count - 1), for a count of at most kLimit, with no loop left: arrays
// indexed by the argument can then live in registers.
template <int kLimit, typename Body>
void UnrolledUpTo(int count, Body body) {
  [&]<int... k>(std::integer_sequence<int, k...>) { (void)((k < count && (body(k), true)) && ...); }
  (std::make_integer_sequence<int, kLimit>{});
}

template <int kCount, typename Body>
void Unrolled(Body body) {
  UnrolledUpTo<kCount>(kCount, body);
}

// Calls body(width), if that is from 1 to kLimit, with the width as a compile-time constant.
template <int kLimit>
void WithConstantWidth(int width, auto body) {
  if (width == kLimit) return body(std::integral_constant<int, kLimit>{});
  if constexpr (kLimit > 1) WithConstantWidth<kLimit - 1>(width, body);
}

}  // namespace norv::dense
