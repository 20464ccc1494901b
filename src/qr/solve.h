// Solving with a Householder QR or a CholeskyAtA factorization.
#pragma once

#include "dense/element.h"

#include <norv/factorization.h>

#include <cstddef>
#include <span>

namespace norv {

// Solves with the matrix that the view stands for; in place when b is NULL.
template <Element T>
void SolveQR(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>* b,
             const DenseMatrix<T>& x, std::span<std::byte> workspace);

}  // namespace norv
