// Triangular solves and products by our own loops, for operands too small for the BLAS library.
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"

namespace norv::dense {

enum class TriangularAction { kSolve, kMultiply };

// How a triangular matrix acts on another.
struct TriangularForm {
  TriangularAction action;
  CBLAS_SIDE side;
  CBLAS_UPLO triangle;
  CBLAS_TRANSPOSE op;
  CBLAS_DIAG diagonal;
};

// Trsm or Trmm, as form.action says.
template <Element T>
void ApplySmallTriangular(const TriangularForm& form, ConstMatrixView<T> a, MatrixView<T> b);

}  // namespace norv::dense
