// The products that undo the steps of the solves in symmetric/solve.h and qr/solve_r.h.
//
// Like those, they work in place and in the numbering of the matrix, and leave ignored rows alone.
// A workspace has one element per element of X.
#pragma once

#include "qr/front_view.h"
#include "symmetric/supernode_view.h"

namespace norv {

// X = L X, or L^H X.
template <Element T>
void MultiplyLower(const SymmetricFactor<T>& factor, bool adjoint, const DenseMatrix<T>& x,
                   std::span<T> workspace);

// X = D X. Not for Cholesky.
template <Element T>
void MultiplyBlockDiagonal(const SymmetricFactor<T>& factor, const DenseMatrix<T>& x);

// X = R X, or R^H X.
template <Element T>
void MultiplyR(const QRFactor<T>& factor, bool adjoint, const DenseMatrix<T>& x, Carver workspace);

}  // namespace norv
