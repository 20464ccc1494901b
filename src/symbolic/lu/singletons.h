// Pivots that need no front: those alone in what remains of their row or of their column.
#pragma once

#include "symbolic/permuted_pattern.h"

#include <optional>

namespace norv {

// Among the first `dimension` positions, moves row singletons to the front and column singletons to
// the back for as long as there are any, and returns the positions between them. Returns nothing if
// a row or a column is left without an entry, which proves the pattern singular.
std::optional<IndexRange> PeelSingletons(const PermutedPattern& pattern, int dimension,
                                         Carver work);

}  // namespace norv
