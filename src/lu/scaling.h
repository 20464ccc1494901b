// The row and column scaling of an LU factorization.
#pragma once

#include "core/carver.h"
#include "lu/factor.h"

namespace norv {

// Sets the storage's scale factors as the options ask, and tells the caller which are in use. The
// default mode keeps those of the previous factorization; a storage without room stays unscaled.
template <Element T>
void PrepareLUScaling(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                      const NorvNumericFactorOptions& options, Carver workspace);

}  // namespace norv
