// Moving the columns that a supernode could not eliminate into its parent.
#pragma once

#include "symmetric/supernode_view.h"

#include <cstdint>
#include <span>

namespace norv {

// Sets inheritedDelayedCounts[s] from the children, which have been factored. Unless that is 0,
// copies the assembled block of s into a wider one apart, with their delayed columns after its own,
// and releases what they held apart of those. Returns false if there is no memory for that; every
// block is then still where supernodeBlocks says.
template <Element T>
[[nodiscard]] bool GrowSupernodeBlock(const SymmetricFactor<T>& factor, int s,
                                      std::span<int32_t> rowMap);

// Once supernode s, which is not a root, has been factored in a block apart and has updated its
// ancestors: moves its columns of L where they stay, and its delayed columns into a block of their
// own, and releases the block that it was factored in. Returns false, with the block as it was, if
// there is no memory for that.
template <Element T>
[[nodiscard]] bool SettleSupernodeBlock(const SymmetricFactor<T>& factor, int s);

// Before a refactorization, releases every block apart that could not serve its supernode again
// if that grew as much as the last time. Kept until then, they would only add to the memory in use.
template <Element T>
void ReleaseBlocksTooSmallToReuse(const SymmetricFactor<T>& factor);

}  // namespace norv
