// The dense kernels of the Cholesky factorization. They work on one supernode's block,
//
//   [A11]   [L11]
//   [A21] = [L21] L11^H,
//
// and leave the strict upper triangle of A11 alone.
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"
#include "symmetric/engine/tile_tasks.h"

namespace norv {

// Overwrites the block with L. Returns false at a pivot that is not positive.
template <Element T>
[[nodiscard]] bool FactorCholeskyNode(MatrixView<T> block);

// The same for a block that IsTiled, as tasks for all workers. Also false if the run has failed.
template <Element T>
[[nodiscard]] bool FactorCholeskyNode(MatrixView<T> block, SchedulerWorker& worker,
                                      TileTaskPool& pool);

// The lower triangle of C = -L L^H.
template <Element T>
void UpdateCholeskyDiagonal(ConstMatrixView<T> l, MatrixView<T> c);

// C = -A B^H.
template <Element T>
void UpdateCholeskyOffDiagonal(ConstMatrixView<T> a, ConstMatrixView<T> b, MatrixView<T> c);

}  // namespace norv
