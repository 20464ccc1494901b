// The entry points under factorization.h that serve every family of factorizations.
#pragma once

#include <norv/factorization.h>

NORV_BEGIN_C_NAMES

#define NORV_DECLARE(T, Suffix)                                                             \
  /* NorvSolve in the caller's workspace; in place when B is NULL. */                       \
  NORV_API void _NorvSolveOpaque_##Suffix(const NorvOpaqueFactorization<T>* factored,       \
                                          const DenseMatrix<T>* B, const DenseMatrix<T>* X, \
                                          void* workspace);                                 \
  /* The options that the storage was laid out with. */                                     \
  NORV_API NorvNumericFactorOptions _NorvGetOptionsFromNumericFactor_##Suffix(              \
      const NorvOpaqueFactorization<T>* factored);                                          \
  /* Adds a reference to the storage and to the analysis. */                                \
  NORV_API void _NorvRetainNumeric_##Suffix(const NorvOpaqueFactorization<T>* factored);    \
  /* Drops the references that the handle holds, and marks it NorvStatusDestroyed. */       \
  NORV_API void _NorvDestroyOpaqueNumeric_##Suffix(NorvOpaqueFactorization<T>* factored);
NORV_FOR_EACH_ELEMENT(NORV_DECLARE)
#undef NORV_DECLARE

NORV_END_C_NAMES
