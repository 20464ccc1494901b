// The workspace of a solve or a product: the caller's, or one allocated for the call.
#pragma once

#include "core/allocation.h"
#include "core/handle.h"

#include <optional>

namespace norv {

// Empty when the library is to allocate it.
using OptionalWorkspace = std::optional<void*>;

// Calls work(workspace); or reports that there is none, and returns false. `purpose` ends the
// message for a failed allocation.
bool WithWorkspace(const NorvOpaqueSymbolicFactorization& symbolic, OptionalWorkspace lent,
                   CheckedSize bytes, const char* purpose, auto work) {
  const ErrorFrame errors = ErrorsOf(symbolic);
  if (lent) {
    if (!*lent) return errors.refuse("workspace must not be NULL.\n");
    work(*lent);
    return true;
  }
  const Allocation block(OptionsOf(symbolic), bytes);
  if (!block)
    return errors.refuse("Failed to allocate workspace of size %ld%s.\n", block.size(), purpose);
  work(block.data());
  return true;
}

}  // namespace norv
