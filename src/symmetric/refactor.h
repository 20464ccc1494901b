// The numeric phase of Cholesky and LDL^H: right-looking and supernodal, on one thread or several.
#pragma once

#include "dense/element.h"

#include <norv/factorization.h>

namespace norv {

// Scales as `options` say, factors into the handle's storage and sets its status. Everything but
// the blocks that delayed pivots outgrow lies in the storage or in `workspace`.
template <Element T>
void RefactorSymmetric(const NorvMatrix<T>& matrix, NorvOpaqueFactorization<T>& factored,
                       const NorvNumericFactorOptions& options, void* workspace);

}  // namespace norv
