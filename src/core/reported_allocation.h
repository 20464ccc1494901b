// Memory from the callbacks of a factorization, with the usual message if there is none.
#pragma once

#include "core/allocation.h"
#include "core/error_frame.h"

namespace norv {

inline Allocation AllocateOrReport(const NorvSymbolicFactorOptions& options, CheckedSize bytes) {
  Allocation block(options, bytes);
  if (!block)
    ErrorFrame(options.errorHandler).report("Allocation of size %zd failed.\n", block.size());
  return block;
}

}  // namespace norv
