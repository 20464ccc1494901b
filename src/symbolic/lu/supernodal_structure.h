// The symbolic LU factorization of the diagonal blocks, which forms supernodes as it goes.
#pragma once

#include "symbolic/lu/block_patterns.h"
#include "symbolic/lu/contribution_graph.h"

namespace norv {

// Fills the record's supernodes with their L and U structures, and `graph` with their edges,
// pruned. Fails only for want of memory.
[[nodiscard]] bool BuildSupernodalLUStructure(const TrianglePatterns& triangles, int blockSize,
                                              LUSymbolicRecord& record, ContributionGraph& graph,
                                              AnalysisMemory& memory, Carver work);

}  // namespace norv
