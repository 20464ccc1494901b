// Moving the columns that a supernode could not eliminate into its parent.
#pragma once

#include "symmetric/supernode_view.h"

#include <cstdint>
#include <span>

namespace norv {

// Sets inheritedDelayedCounts[s] from the children, which have been factored. Unless that is 0,
// copies the assembled block of s into a wider one apart, with their delayed columns after its own.
// Then the children keep only their columns of L. Returns false if there is no memory for that;
// every block is then still where supernodeBlocks says.
template <Element T>
[[nodiscard]] bool GrowSupernodeBlock(const SymmetricFactor<T>& factor, int s,
                                      std::span<int32_t> rowMap);

// Once nothing needs the delayed columns of the factored supernode s, moves its columns of L into
// its place in the storage, or into a block apart of their size, unless they are there already.
// Returns false if there is no memory for that; the block then stays as it was.
template <Element T>
[[nodiscard]] bool KeepOnlyFactorColumns(const SymmetricFactor<T>& factor, int s);

}  // namespace norv
