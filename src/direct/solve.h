// The solve with a factorization of any family, below the argument checks.
#pragma once

#include "dense/element.h"

#include <norv/factorization.h>

namespace norv {

// In place when b is NULL. The workspace has the size that the handle states.
template <Element T>
void SolveFactored(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>* b,
                   const DenseMatrix<T>& x, void* workspace);

}  // namespace norv
