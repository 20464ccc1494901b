// Dense Cholesky and LU from LAPACK, one name for all four element types.
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"

namespace norv::dense {

// Overwrites the lower triangle of A with L, where A = L L^H. Returns false, leaving A undefined,
// at a pivot that is not positive; NaN is not.
template <Element T>
[[nodiscard]] bool Potf2(MatrixView<T> a);

// Overwrites the square A with L and U, where P A = L U. The interchanges in `pivots` count from 1.
// Returns false if a pivot is exactly zero.
template <Element T>
[[nodiscard]] bool Getrf(MatrixView<T> a, std::span<int32_t> pivots);

// B = op(A)^-1 B, from what Getrf made of A.
template <Element T>
void Getrs(CBLAS_TRANSPOSE op, ConstMatrixView<T> lu, std::span<const int32_t> pivots,
           MatrixView<T> b);

}  // namespace norv::dense
