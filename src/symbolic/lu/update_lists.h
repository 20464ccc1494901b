// The update lists: the route of every entry of every contribution block, and of delayed pivots.
//
// A block is handed out in slices of rows and of columns, in the order of their targets, until its
// consumer takes the rest. A slice takes all the remaining rows (columns) that its target holds. So
// each entry is delivered once, to a front that holds it, provided that every row and column has
// left by the time it is eliminated.
#pragma once

#include "symbolic/lu/contribution_graph.h"

namespace norv {

// Completes the pruned `graph` to the record's update lists and, if pivots may be delayed, fills
// columnSupernode. Like the next function, it fails only for want of memory.
[[nodiscard]] bool BuildSupernodeUpdateLists(bool delaysPivots, LUSymbolicRecord& record,
                                             ContributionGraph& graph, Carver work);

// Puts the rows and columns of each supernode into the order in which they leave, which makes every
// update a rectangle of its source's block, and records those rectangles.
[[nodiscard]] bool ComputeUpdateOffsets(LUSymbolicRecord& record, AnalysisMemory& memory,
                                        Carver work);

}  // namespace norv
