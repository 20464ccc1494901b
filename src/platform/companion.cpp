// The stand-in for the companion library. Its matrices have no queue of updates: callers write
// straight into the storage record, so committing only has to clear the mark.

#include <norv/companion.h>

#include <cstddef>
#include <cstring>

// The real library's layout, which is the same for every element type.
static_assert(offsetof(norv_m_double, rows) == 8 && offsetof(norv_m_double, storageRecord) == 56 &&
              offsetof(norv_m_double, pendingUpdates) == 64);

int32_t norv_commit(void* matrix) {
  std::memset(static_cast<std::byte*>(matrix) + offsetof(norv_m_double, pendingUpdates), 0,
              sizeof(norv_m_double::pendingUpdates));
  return 0;
}
