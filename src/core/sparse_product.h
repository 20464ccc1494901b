// The sparse-times-dense kernel.
#pragma once

#include "dense/element.h"

#include <norv/matrix.h>

namespace norv {

// Y = alpha A X, or with addTo Y += alpha A X, for the matrix that A's kind and view stand for.
// Checks nothing.
template <Element T>
void SparseProduct(bool addTo, T alpha, const NorvMatrix<T>& A, const DenseMatrix<T>& X,
                   const DenseMatrix<T>& Y);

}  // namespace norv
