// Making a Householder QR or a CholeskyAtA factorization. NumericOperations, in direct/family.h,
// says what each of these does. Neither factorization reads the numeric options.
#pragma once

#include "core/error_frame.h"
#include "dense/element.h"

#include <norv/factorization.h>

namespace norv {

template <Element T>
bool CheckQRArguments(const NorvMatrix<T>& matrix, const NorvNumericFactorOptions& options,
                      const ErrorFrame& errors);

template <Element T>
NorvOpaqueFactorization<T> FactorQROneShot(NorvFactorizationType type, const NorvMatrix<T>& matrix,
                                           const NorvSymbolicFactorOptions& symbolicOptions,
                                           const NorvNumericFactorOptions& options);

template <Element T>
void PrepareQR(NorvOpaqueFactorization<T>& factored, const NorvMatrix<T>& matrix,
               const NorvNumericFactorOptions& options, void* factorStorage);

template <Element T>
void RefactorQR(const NorvMatrix<T>& matrix, NorvOpaqueFactorization<T>& factored,
                const NorvNumericFactorOptions& options, void* workspace);

}  // namespace norv
