// The numeric factorizations of each family, three to an element type:
//
//   _NorvFactor<Name>         analyses and factors;
//   _NorvNumericFactor<Name>  factors with an existing analysis, in factorStorage if not NULL;
//   _NorvRefactor<Name>       factors new values into a handle's storage.
//
// <Name> is Symmetric_Double, Symmetric_Float, Hermitian_Complex_Double, Hermitian_Complex_Float,
// or QR_ or LU_ with any suffix. The workspace is the caller's. The LU entries return the new
// handle; the others write it to `result` and return that pointer.
#pragma once

#include <norv/factorization.h>

NORV_BEGIN_C_NAMES

#define NORV_DECLARE_REFACTOR(T, Name)                                    \
  NORV_API void _NorvRefactor##Name(const NorvMatrix<T>* matrix,          \
                                    NorvOpaqueFactorization<T>* factored, \
                                    const NorvNumericFactorOptions* options, void* workspace);

#define NORV_DECLARE_FAMILY(T, Name)                                                               \
  NORV_API NorvOpaqueFactorization<T>* _NorvFactor##Name(                                          \
      NorvOpaqueFactorization<T>* result, NorvFactorizationType type, const NorvMatrix<T>* matrix, \
      const NorvSymbolicFactorOptions* symbolicOptions, const NorvNumericFactorOptions* options);  \
  NORV_API NorvOpaqueFactorization<T>* _NorvNumericFactor##Name(                                   \
      NorvOpaqueFactorization<T>* result, const NorvOpaqueSymbolicFactorization* symbolic,         \
      const NorvMatrix<T>* matrix, const NorvNumericFactorOptions* options, void* factorStorage,   \
      void* workspace);                                                                            \
  NORV_DECLARE_REFACTOR(T, Name)

#define NORV_DECLARE_SYMMETRIC(T, Suffix) NORV_DECLARE_FAMILY(T, Symmetric_##Suffix)
#define NORV_DECLARE_HERMITIAN(T, Suffix) NORV_DECLARE_FAMILY(T, Hermitian_##Suffix)
#define NORV_DECLARE_QR(T, Suffix) NORV_DECLARE_FAMILY(T, QR_##Suffix)
#define NORV_DECLARE_LU(T, Suffix)                                                                \
  NORV_API NorvOpaqueFactorization<T> _NorvFactorLU_##Suffix(                                     \
      NorvFactorizationType type, const NorvMatrix<T>* matrix,                                    \
      const NorvSymbolicFactorOptions* symbolicOptions, const NorvNumericFactorOptions* options); \
  NORV_API NorvOpaqueFactorization<T> _NorvNumericFactorLU_##Suffix(                              \
      const NorvOpaqueSymbolicFactorization* symbolic, const NorvMatrix<T>* matrix,               \
      const NorvNumericFactorOptions* options, void* factorStorage, void* workspace);             \
  NORV_DECLARE_REFACTOR(T, LU_##Suffix)

NORV_FOR_EACH_REAL_ELEMENT(NORV_DECLARE_SYMMETRIC)
NORV_FOR_EACH_COMPLEX_ELEMENT(NORV_DECLARE_HERMITIAN)
NORV_FOR_EACH_ELEMENT(NORV_DECLARE_QR)
NORV_FOR_EACH_ELEMENT(NORV_DECLARE_LU)

#undef NORV_DECLARE_REFACTOR
#undef NORV_DECLARE_FAMILY
#undef NORV_DECLARE_SYMMETRIC
#undef NORV_DECLARE_HERMITIAN
#undef NORV_DECLARE_QR
#undef NORV_DECLARE_LU

NORV_END_C_NAMES
