// Moving the columns that a supernode could not eliminate into its parent.
#pragma once

#include "symmetric/supernode_view.h"

#include <cstdint>
#include <span>

namespace norv {

// Sets inheritedDelayedCounts[s] from the children, which have been factored. Unless that is 0,
// replaces the assembled block of s by a wider one, with their delayed columns after its own.
// Returns false, leaving the block as it was, if there is no memory for that.
template <Element T>
[[nodiscard]] bool GrowSupernodeBlock(const SymmetricFactor<T>& factor, int s,
                                      std::span<int32_t> rowMap);

}  // namespace norv
