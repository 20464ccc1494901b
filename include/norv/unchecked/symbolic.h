// The entry points under symbolic.h.
#pragma once

#include <norv/symbolic.h>

NORV_BEGIN_C_NAMES

/// The analysis of each family. It makes that family's own checks, but not those of NorvFactor.
NORV_API NorvOpaqueSymbolicFactorization
_NorvSymbolicFactorSymmetric(NorvFactorizationType type, const NorvMatrixStructure* structure,
                             const NorvSymbolicFactorOptions* options);
NORV_API NorvOpaqueSymbolicFactorization
_NorvSymbolicFactorQR(NorvFactorizationType type, const NorvMatrixStructure* structure,
                      const NorvSymbolicFactorOptions* options);
NORV_API NorvOpaqueSymbolicFactorization
_NorvSymbolicFactorLU(NorvFactorizationType type, const NorvMatrixStructure* structure,
                      const NorvSymbolicFactorOptions* options);

/// The options that a valid analysis was made with.
NORV_API NorvSymbolicFactorOptions
_NorvGetOptionsFromSymbolicFactor(const NorvOpaqueSymbolicFactorization* symbolic);

/// Adds a reference to a valid analysis.
NORV_API void _NorvRetainSymbolic(const NorvOpaqueSymbolicFactorization* symbolic);

/// Drops the handle's reference, if it holds one, and marks the handle NorvStatusDestroyed.
NORV_API void _NorvDestroyOpaqueSymbolic(NorvOpaqueSymbolicFactorization* symbolic);

NORV_END_C_NAMES
