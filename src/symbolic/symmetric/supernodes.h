// The supernodes of a Cholesky factor: which columns they hold, which rows, and which entries of A.
#pragma once

#include "core/carver.h"
#include "symbolic/permutation.h"
#include "symbolic/symmetric/record.h"
#include "symbolic/weights.h"

#include <span>

namespace norv {

// The ordered pattern, in blocks.
struct BlockPattern {
  NorvMatrixStructure stored;
  NorvMatrixStructure full;  // Both triangles, without the diagonal.
  Weights weights;
  Permutation ordering;
};

// Merges the columns of a postordered tree where that stores no zeros or, with `amalgamate`, where
// it promises to save time. Returns the S + 1 first entries of `starts`, in block positions;
// changes the ordering, parents and counts as SupernodeForest::renumber does. Work: 4n 32-bit
// entries.
std::span<const int32_t> FormSupernodes(const BlockPattern& pattern, bool amalgamate,
                                        std::span<int32_t> parent, std::span<int32_t> count,
                                        std::span<int32_t> starts, Carver work);

// Fills rowIndex, given the tree, the supernode starts and rowStart. Work: 5n 32-bit entries.
void BuildSupernodeRowLists(const BlockPattern& pattern, std::span<const int32_t> blockStarts,
                            SymmetricSymbolicRecord& record, Carver work);

// Fills entryMapStart and entryMap, given the row lists. Work: 2n 32-bit entries.
void BuildEntryMap(const BlockPattern& pattern, std::span<const int32_t> blockStarts,
                   SymmetricSymbolicRecord& record, Carver work);

}  // namespace norv
