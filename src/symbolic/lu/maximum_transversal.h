// A matching of rows with columns that leaves no structural zero on the diagonal.
#pragma once

#include "symbolic/lu/permuted_pattern.h"

namespace norv {

// Permutes the rows and the columns in `range` so that every diagonal position there holds an
// entry. False if that is impossible: the pattern is singular.
bool FindMaximumTransversal(const PermutedPattern& pattern, IndexRange range, Carver work);

}  // namespace norv
