// What Cholesky and LDL^H refuse to factor.
#pragma once

#include "core/error_frame.h"
#include "dense/element.h"

#include <norv/factorization.h>

namespace norv {

template <Element T>
bool RefuseKindForSymmetricFamily(const ErrorFrame& errors) {
  const char* needed = kIsComplex<T> ? "Hermitian" : "symmetric";
  return errors.refuse("Cannot perform %s matrix factorization of non-%s matrix.\n", needed,
                       needed);
}

// Given an analysis, any kind is read as Hermitian, except one that says complex symmetric.
template <Element T>
bool CheckSymmetricArguments(const NorvMatrix<T>& matrix, const NorvNumericFactorOptions& options,
                             const ErrorFrame& errors) {
  if (kIsComplex<T> && matrix.structure.attributes.kind == NorvSymmetric)
    return RefuseKindForSymmetricFamily<T>(errors);
  return options.scalingMode <= NorvScalingModeEquilibrate ||
         errors.refuse("scalingMode (%d) is not a valid NorvScalingMode.\n", options.scalingMode);
}

}  // namespace norv
