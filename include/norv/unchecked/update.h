// The entry points under update.h.
#pragma once

#include <norv/update.h>

// Declares the LU update once per element type, changing the factorization through its pointer; it
// takes no updateMode, since that has no effect in NorvUpdateFactor.
NORV_BEGIN_C_NAMES

#define NORV_DECLARE(T, Suffix)                                                                  \
  NORV_API void _NorvUpdatePartialRefactorLU_##Suffix(NorvOpaqueFactorization<T>* Factorization, \
                                                      int updateCount, const int* updateIndices, \
                                                      NorvMatrix<T> Update);
NORV_FOR_EACH_ELEMENT(NORV_DECLARE)
#undef NORV_DECLARE

NORV_END_C_NAMES
