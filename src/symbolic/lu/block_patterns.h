// The parts into which the block triangular form cuts the pattern.
#pragma once

#include "symbolic/lu/memory.h"
#include "symbolic/lu/record.h"
#include "symbolic/permuted_pattern.h"

namespace norv {

// B + B^T without its diagonal, for the diagonal block B, numbered from the block's first position.
NorvMatrixStructure BuildBlockSymmetricPattern(const PermutedPattern& pattern, IndexRange block,
                                               Carver& storage);

// The entries off the diagonal inside the diagonal blocks, by position and as positions.
struct TrianglePatterns {
  IndexLists lower;  // By column.
  IndexLists upper;  // By row.
};
TrianglePatterns SplitLowerUpperPatterns(const PermutedPattern& pattern,
                                         std::span<const int32_t> blockStart, Carver& storage);

// These two need the final orders and fill the record. They fail only for want of memory.
[[nodiscard]] bool BuildCouplingPattern(const PermutedPattern& pattern, LUSymbolicRecord& record,
                                        AnalysisMemory& memory);
[[nodiscard]] bool BuildRowPattern(const NorvMatrixStructure& structure, LUSymbolicRecord& record,
                                   AnalysisMemory& memory, Carver work);

}  // namespace norv
