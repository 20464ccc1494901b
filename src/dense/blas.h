// The matrix routines of the BLAS, one name for all four element types, with shapes taken from the
// views. Empty operands are allowed, and beta = 0 overwrites C without reading it.
//
// Callers never need a special case for small or thin operands: those are served here by our own
// loops, and the library is called, with as many threads as pay off, only for the rest.
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"

namespace norv::dense {

// C = alpha op(A) op(B) + beta C.
template <Element T>
void Gemm(CBLAS_TRANSPOSE opA, CBLAS_TRANSPOSE opB, Scalar<T> alpha, ConstMatrixView<T> a,
          ConstMatrixView<T> b, Scalar<T> beta, MatrixView<T> c);

// The lower triangle of C = alpha A A^H + beta C: syrk for real elements, herk for complex ones.
template <Element T>
void Herk(Real<T> alpha, ConstMatrixView<T> a, Real<T> beta, MatrixView<T> c);

// B = op(A)^-1 B or B = B op(A)^-1, for a triangular A.
template <Element T>
void Trsm(CBLAS_SIDE side, CBLAS_UPLO triangle, CBLAS_TRANSPOSE op, CBLAS_DIAG diagonal,
          ConstMatrixView<T> a, MatrixView<T> b);

// B = op(A) B or B = B op(A), for a triangular A.
template <Element T>
void Trmm(CBLAS_SIDE side, CBLAS_UPLO triangle, CBLAS_TRANSPOSE op, CBLAS_DIAG diagonal,
          ConstMatrixView<T> a, MatrixView<T> b);

}  // namespace norv::dense
