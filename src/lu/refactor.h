// The numeric LU factorization, by the unsymmetric-pattern multifrontal method.
#pragma once

#include "core/error_frame.h"
#include "dense/element.h"

#include <norv/factorization.h>

namespace norv {

// Refuses a matrix whose kind is not NorvOrdinary.
template <Element T>
bool CheckLUArguments(const NorvMatrix<T>& matrix, const NorvNumericFactorOptions& options,
                      const ErrorFrame& errors);

// Factors into the handle's storage, for the first time or again, and sets the handle's status. Of
// the options only the scaling is read: the thresholds are those that the storage was made with.
template <Element T>
void RefactorLU(const NorvMatrix<T>& matrix, NorvOpaqueFactorization<T>& factored,
                const NorvNumericFactorOptions& options, void* workspace);

}  // namespace norv
