// Elimination trees and what follows from them, for the Cholesky factor of a symmetric pattern and
// for that of A^T A, which is the R of a QR factorization.
//
// A tree is an array of parents, numbered by factor position. Nothing here allocates: `work` lends
// the stated number of 32-bit entries, in one piece. Rows and columns of weight 0 count as absent.
#pragma once

#include "core/carver.h"
#include "core/sparse_matrix.h"
#include "symbolic/permutation.h"
#include "symbolic/weights.h"

#include <norv/matrix.h>

#include <cstdint>
#include <span>

namespace norv {

// The parent of a root, and the end of a linked list.
inline constexpr int32_t kNoNode = -1;

// The rows of column order[k], for a sweep through the whole order. The columns lie scattered in
// memory, so those that come soon are fetched now.
inline std::span<const int32_t> RowsInSweep(const NorvMatrixStructure& pattern,
                                            std::span<const int32_t> order, int k) {
  constexpr int kAhead = 8;
  if (k < std::ssize(order) - 2 * kAhead) {
    __builtin_prefetch(pattern.columnPointers + order[k + 2 * kAhead]);
    __builtin_prefetch(RowsOf(pattern, order[k + kAhead]).data());
  }
  return RowsOf(pattern, order[k]);
}

// An m x n pattern A that stands for A^T A.
struct NormalPattern {
  NorvMatrixStructure byColumns;  // A
  NorvMatrixStructure byRows;     // A^T
  Weights rowWeights;
  Weights columnWeights;
};

// A symmetric pattern holds both triangles, and no entry in a row or column of weight 0.
// Work: n, and m more for A^T A.
void ComputeEliminationTree(const NorvMatrixStructure& symmetric, Permutation ordering,
                            std::span<int32_t> parent, Carver work);
void ComputeEliminationTree(const NormalPattern& pattern, Permutation ordering,
                            std::span<int32_t> parent, Carver work);

// Renumbers the tree and the ordering so that each subtree is a range of positions that ends in its
// root. Siblings, and roots, keep their order. Work: 2n.
void PostorderEliminationTree(std::span<int32_t> parent, Permutation ordering, Carver work);

// count[k] = the weight of the rows of factor column k, its diagonal included. The tree must be
// postordered. Work: 3n, and m + n more for A^T A.
void ComputeColumnCounts(const NorvMatrixStructure& symmetric, Weights weights,
                         Permutation ordering, std::span<const int32_t> parent,
                         std::span<int32_t> count, Carver work);
void ComputeColumnCounts(const NormalPattern& pattern, Permutation ordering,
                         std::span<const int32_t> parent, std::span<int32_t> count, Carver work);

// Lists the children of node s, increasing, at children[childStart[s]] up to childStart[s + 1].
// childStart needs two entries more than there are nodes.
void BuildChildLists(std::span<const int32_t> parent, std::span<int32_t> childStart,
                     std::span<int32_t> children);

}  // namespace norv
