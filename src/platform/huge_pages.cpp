/*
 * Advises huge pages for the aligned interior of a block.
 */
#include "platform/huge_pages.h"

#include <sys/mman.h>

#include <memory>

namespace norv::platform {

void PreferHugePages(void* block, size_t bytes) {
  constexpr size_t kHugePage = size_t{2} << 20;
  // On success this moves block up to a boundary and shrinks bytes to match.
  if (std::align(kHugePage, kHugePage, block, bytes)) {
    madvise(block, bytes - bytes % kHugePage, MADV_HUGEPAGE);
  }
}

}  // namespace norv::platform
