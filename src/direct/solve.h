// The solve with a factorization of any family, for the callers inside the library.
#pragma once

#include "dense/element.h"

#include <norv/factorization.h>

namespace norv {

// Checks nothing. In place when b is NULL. The workspace has the size that the handle states.
template <Element T>
void SolveFactored(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>* b,
                   const DenseMatrix<T>& x, void* workspace);

// The in-place NorvSolve with all its checks. False, after a report, if XB was left as it was.
template <Element T>
bool TrySolveInPlace(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>& XB);

}  // namespace norv
