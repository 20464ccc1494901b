// The memory that the LU analysis and the numeric factorization need.
#pragma once

#include "symbolic/analysis.h"
#include "symbolic/lu/record.h"

namespace norv {

// For a pattern whose longer side is n.
CheckedSize ComputeLUSymbolicWorkspaceSize(int n, int64_t entryCount);

// Sets lowerValueCount and upperValueCount; false if one would pass the range of int64_t.
bool CountLUValues(int blockSize, LUSymbolicRecord& record);

SizeByPrecision ComputeLUWorkspaceSizes(const NorvOpaqueSymbolicFactorization& symbolic);

// The factor storage, if no pivot is delayed.
SizeByPrecision ComputeLUFactorSizes(const NorvOpaqueSymbolicFactorization& symbolic);

}  // namespace norv
