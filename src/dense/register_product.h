// Our own matrix product, blocked for the vector registers of the processor it runs on. It never
// enters the BLAS library, so it takes no lock, starts no thread and allocates nothing.
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"

namespace norv::dense {

// C = alpha op(A) op(B) + beta C, for operands of any size. Fastest when A is not transposed.
template <Element T>
void RegisterProduct(CBLAS_TRANSPOSE opA, CBLAS_TRANSPOSE opB, Scalar<T> alpha,
                     ConstMatrixView<T> a, ConstMatrixView<T> b, Scalar<T> beta, MatrixView<T> c);

// The lower triangle of C = alpha A B^H + beta C. C may have more rows than columns. What lies
// above its diagonal is never written and has no effect, though some of it may be loaded.
template <Element T>
void LowerRegisterProduct(Scalar<T> alpha, ConstMatrixView<T> a, ConstMatrixView<T> b,
                          Scalar<T> beta, MatrixView<T> c);

}  // namespace norv::dense
