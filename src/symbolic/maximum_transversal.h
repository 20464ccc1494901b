// A matching of rows with columns that leaves no structural zero on the diagonal.
#pragma once

#include "symbolic/permuted_pattern.h"

namespace norv {

// Permutes the rows in `rows` and the columns in `columns`, two ranges that begin at the same
// place, so that the row and the column at each place from there on meet, for as many places as
// there are columns. False if no matching can take in every column: the pattern has less than
// full column rank. Lines outside the ranges take no part.
bool FindMaximumTransversal(const PermutedPattern& pattern, IndexRange rows, IndexRange columns,
                            Carver work);

// The same for a square range of places.
inline bool FindMaximumTransversal(const PermutedPattern& pattern, IndexRange range, Carver work) {
  return FindMaximumTransversal(pattern, range, range, work);
}

// Only tells whether FindMaximumTransversal would succeed, and leaves some matching. It starts from
// none and lets each column take the first free row it meets: cheaper, where most columns have a
// row to spare, than the careful start that good pivots need.
bool CanMatchEveryColumn(const PermutedPattern& pattern, IndexRange rows, IndexRange columns,
                         Carver work);

// What either of them takes from `work`, for patterns with this many lines.
CheckedSize MaximumTransversalWorkBytes(int rowCount, int columnCount);

}  // namespace norv
