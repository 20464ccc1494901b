// Solving with a symmetric factorization S A S = L D L^H, as a whole or factor by factor.
//
// X keeps the numbering of the matrix throughout: the ordering and the pivoting are folded into the
// index lists through which each supernode reaches its rows. Ignored rows belong to no supernode
// and are left alone. A workspace has one element per element of X.
#pragma once

#include "dense/element.h"

#include <norv/factorization.h>

#include <cstddef>
#include <span>

namespace norv {

// X = A^-1 B, for the matrix that the view stands for; in place when b is NULL.
template <Element T>
void SolveSymmetric(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>* b,
                    const DenseMatrix<T>& x, std::span<std::byte> workspace);

// The steps of that solve. They work in place, and take no notice of the handle's view.

// X = L^-1 X.
template <Element T>
void SolveSupernodalForward(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>& x,
                            std::span<T> workspace);

// X = D^-1 X, where a zero pivot gives 0. For Cholesky, D = I.
template <Element T>
void SolveBlockDiagonal(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>& x);

// X = L^-H X.
template <Element T>
void SolveSupernodalBackward(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>& x,
                             std::span<T> workspace);

}  // namespace norv
