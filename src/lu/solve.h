// Solving with an LU factorization.
#pragma once

#include "dense/element.h"

#include <norv/factorization.h>

#include <cstddef>
#include <span>

namespace norv {

// Solves with the matrix that the view stands for; in place when b is NULL. An ignored unknown
// receives the right-hand side of the ignored equation at its position, or 0 if there is none.
template <Element T>
void SolveLU(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>* b,
             const DenseMatrix<T>& x, std::span<std::byte> workspace);

}  // namespace norv
