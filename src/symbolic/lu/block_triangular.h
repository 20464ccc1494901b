// Block lower triangular form: diagonal blocks with no entry above them.
//
// These functions need an entry at every diagonal position, and carve their results from `storage`.
// Blocks are given by the first position of each, and then the end of the last.
#pragma once

#include "symbolic/permuted_pattern.h"

namespace norv {

// Permutes the pivots in `range` so that the blocks are as small as can be.
std::span<int32_t> FindBlockTriangularForm(const PermutedPattern& pattern, IndexRange range,
                                           Carver& storage);

// The blocks that the first `dimension` positions form as they stand. Blocks of one pivot at either
// end are left out: they are singletons.
std::span<int32_t> FindBlockBoundaries(const PermutedPattern& pattern, int dimension,
                                       Carver& storage);

// By position: whether it is the last of a block that FindBlockTriangularForm would form.
std::span<bool> FindComponentEnds(const PermutedPattern& pattern, IndexRange range,
                                  Carver& storage);

}  // namespace norv
