// The symbolic LU factorization of the diagonal blocks, which forms supernodes as it goes.
#pragma once

#include "symbolic/lu/block_patterns.h"
#include "symbolic/lu/contribution_graph.h"

namespace norv {

struct SweepInput {
  TrianglePatterns triangles;
  int blockSize;

  // By position, the pivots whose fronts would have no consumer to delay a pivot to. Empty if none
  // will be delayed, or if the diagonal blocks are irreducible.
  std::span<const bool> deadEnds;
};

// Fills the record's supernodes with their L and U structures, and `graph` with their edges,
// pruned. Fails only for want of memory.
[[nodiscard]] bool BuildSupernodalLUStructure(const SweepInput& input, LUSymbolicRecord& record,
                                              ContributionGraph& graph, AnalysisMemory& memory,
                                              Carver work);

}  // namespace norv
