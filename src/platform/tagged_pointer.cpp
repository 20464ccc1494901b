// std::atomic of 16 bytes would need libatomic, which is free to take a lock.

#include "platform/tagged_pointer.h"

#include <bit>

namespace norv::platform {

#ifdef __x86_64__
[[gnu::target("cx16")]]
#endif
bool AtomicTaggedPointer::replace(Value seen, void* pointer) {
  using Bits = __uint128_t;
  return __sync_bool_compare_and_swap(reinterpret_cast<Bits*>(this), std::bit_cast<Bits>(seen),
                                      std::bit_cast<Bits>(Value{pointer, seen.tag + 1}));
}

}  // namespace norv::platform
