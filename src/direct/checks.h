// Refusals that the symbolic and the one-shot NorvFactor share.
#pragma once

#include "core/error_frame.h"
#include "direct/family.h"

#include <norv/symbolic.h>

#include <algorithm>
#include <utility>

namespace norv {

inline bool CheckKnownType(NorvFactorizationType type, const ErrorFrame& errors) {
  return FamilyOf(type) != Family::kSymmetric || type <= NorvFactorizationLDLTTPP ||
         errors.refuse("Factorization type (%d) is not a valid NorvFactorizationType.\n", type);
}

// Blocks must have a size, and the scalar rows and columns must have 32-bit numbers.
inline bool CheckBlockSize(const NorvMatrixStructure& s, const char* name,
                           const ErrorFrame& errors) {
  if (s.blockSize == 0) return errors.refuse("%s.blockSize must be > 0, but is %d.]n", name, 0);
  const int64_t largest = int64_t{std::max(s.rowCount, s.columnCount)} * s.blockSize;
  return std::in_range<int32_t>(largest) ||
         errors.refuse("%s has a dimension (%ld) too large to represent as `int`.\n", name,
                       largest);
}

}  // namespace norv
