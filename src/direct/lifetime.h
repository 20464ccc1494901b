// The references that a factorization handle holds.
#pragma once

#include "dense/element.h"

#include <norv/factorization.h>

namespace norv {

// Adds a reference to the storage and to the analysis of a handle that has both.
template <Element T>
void RetainFactorization(const NorvOpaqueFactorization<T>& factored);

// Drops the reference to the storage, if the handle holds one, and clears numericData.
template <Element T>
void ReleaseStorage(NorvOpaqueFactorization<T>& factored);

// Drops whatever references the handle holds, and marks it destroyed.
template <Element T>
void DestroyFactorization(NorvOpaqueFactorization<T>& factored);

}  // namespace norv
