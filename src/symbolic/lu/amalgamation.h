// Merging whole supernodes where one larger front is cheaper than two small ones.
#pragma once

#include "symbolic/lu/contribution_graph.h"
#include "symbolic/permuted_pattern.h"

namespace norv {

// Merges supernodes into their consumers and into their siblings, and renumbers them in a postorder
// of `graph`. Rewrites the record's supernodes, the graph, which is again pruned, and the orders of
// `pattern` to match. Fails only for want of memory.
[[nodiscard]] bool AmalgamateLUSupernodes(const PermutedPattern& pattern, int blockSize,
                                          LUSymbolicRecord& record, ContributionGraph& graph,
                                          AnalysisMemory& memory, Carver work);

}  // namespace norv
