// The entry points under subfactor.h.
#pragma once

#include <norv/subfactor.h>

NORV_BEGIN_C_NAMES

#define NORV_DECLARE(T, Suffix)                                                                   \
  /* The two workspace sizes that a view of this piece states. */                                 \
  NORV_API void _NorvGetWorkspaceRequired_##Suffix(NorvSubfactorType subfactorType,               \
                                                   NorvOpaqueFactorization<T> factored,           \
                                                   uint64_t* base, uint64_t* perRightHandSide);   \
  /* X = M^-1 B and X = M B, in the caller's workspace; in place when B is NULL. */               \
  NORV_API void _NorvSolveSubfactor_##Suffix(const NorvOpaqueSubfactor<T>* subfactor,             \
                                             const DenseMatrix<T>* B, const DenseMatrix<T>* X,    \
                                             void* workspace);                                    \
  NORV_API void _NorvMultiplySubfactor_##Suffix(const NorvOpaqueSubfactor<T>* subfactor,          \
                                                const DenseMatrix<T>* B, const DenseMatrix<T>* X, \
                                                void* workspace);
NORV_FOR_EACH_ELEMENT(NORV_DECLARE)
#undef NORV_DECLARE

NORV_END_C_NAMES
