// Asking for memory before it is needed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace norv::platform {

// Starts to load the beginning of an array into the cache. Beyond a page, the processor sees for
// itself where the reads are going.
template <typename T>
[[gnu::always_inline]] inline void Prefetch(std::span<T> array) {
  constexpr size_t kLineBytes = 64;
  constexpr size_t kPageBytes = 4096;
  const std::span<const std::byte> bytes = std::as_bytes(array);
  for (size_t offset = 0; offset < std::min(bytes.size(), kPageBytes); offset += kLineBytes)
    __builtin_prefetch(&bytes[offset]);
}

// Likewise for one element. The index may lie outside the array, so no pointer is moved by it.
template <typename T>
[[gnu::always_inline]] inline void PrefetchElement(const T* array, int64_t index) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(array) + index * sizeof(T);
  __builtin_prefetch(reinterpret_cast<void*>(address));  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace norv::platform
