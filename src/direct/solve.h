// The solve with a factorization of any family, for the callers inside the library.
#pragma once

#include "dense/element.h"

#include <norv/factorization.h>

namespace norv {

// The in-place NorvSolve with all its checks. False, after a report, if XB was left as it was.
template <Element T>
bool TrySolveInPlace(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>& XB);

}  // namespace norv
