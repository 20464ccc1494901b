// The dense kernels of the LDL^H factorizations. They work on one supernode's block,
//
//   [A11]   [L11]
//   [A21] = [L21] D L11^H,
//
// whose columns are the pivot candidates; A11 is given by its lower triangle. They allocate nothing
// and never enter the BLAS library.
//
// The node kernels return the number of columns eliminated. They use the strict upper triangle of
// A11 as scratch.
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"
#include "symmetric/ldlt/block_diagonal.h"

#include <norv/factorization.h>

#include <cstdint>
#include <span>

namespace norv {

// A block with the arrays that pivoting fills and permutes.
template <Element T>
struct PivotedBlock {
  MatrixView<T> values;
  std::span<T> diagonalPairs;       // Two per column.
  std::span<int32_t> pivotIndices;  // One per column.
};

// Takes the pivots in order and leaves them on the diagonal. Stops at the first that is zero.
template <Element T>
int FactorLDLTNoPivotNode(MatrixView<T> block);

// Pivots within A11, and eliminates every column. `scratch` has two elements per row of the block.
template <Element T>
int FactorLDLTBunchKaufmanNode(const PivotedBlock<T>& block,
                               const NorvNumericFactorOptions& options, std::span<T> scratch);

// Takes only pivots that are large enough for their whole columns. The columns left over come last
// and have received the updates of all the others, ready to be delayed to the parent. `scratch` has
// one entry per column of the block, or none: then every column that has once been a candidate
// receives each pivot at once, which chooses the same pivots more slowly.
template <Element T>
int FactorLDLTThresholdNode(const PivotedBlock<T>& block, const NorvNumericFactorOptions& options,
                            std::span<int32_t> scratch);

// The same for a node without a parent: goes on for as long as any column can be eliminated. If
// some are still left, the factorization has failed.
template <Element T>
int FactorLDLTThresholdRoot(const PivotedBlock<T>& block, const NorvNumericFactorOptions& options,
                            std::span<int32_t> scratch);

// The pieces of a node's Schur complement. L, A and B are rows of its d.order() > 0 eliminated
// columns. C is overwritten.

// The lower triangle of C = -L D L^H.
template <Element T>
void UpdateLDLTDiagonal(ConstMatrixView<T> l, const BlockDiagonal<T>& d, MatrixView<T> c);

// C = -A D B^H.
template <Element T>
void UpdateLDLTOffDiagonal(ConstMatrixView<T> a, ConstMatrixView<T> b, const BlockDiagonal<T>& d,
                           MatrixView<T> c);

}  // namespace norv
