// Substitution with some consecutive columns of a lower triangular matrix,
//
//       [L11]                                                [X1]
//   L = [L21], where L11 is square, on the matching rows X = [X2].
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"

namespace norv::dense {

// X1 = L11^-1 X1, and then X2 -= L21 X1.
template <Element T>
void TrapezoidForward(CBLAS_DIAG diagonal, ConstMatrixView<T> l, MatrixView<T> x);

// X1 = L11^-H (X1 - L21^H X2).
template <Element T>
void TrapezoidBackward(CBLAS_DIAG diagonal, ConstMatrixView<T> l, MatrixView<T> x);

}  // namespace norv::dense
