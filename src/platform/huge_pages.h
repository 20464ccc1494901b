// The first touch of a fresh page is a trap into the kernel. For a large block the traps can take
// longer than the work done in it, above all in a virtual machine.
#pragma once

#include <cstddef>

namespace norv::platform {

// Smaller blocks might not hold one whole huge page.
inline constexpr size_t kHugePageThreshold = size_t{4} << 20;

// Asks that the block be backed by huge pages. It is only a hint, and cannot fail.
void PreferHugePages(void* block, size_t bytes);

}  // namespace norv::platform
