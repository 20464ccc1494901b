// The entry points under matrix.h, conversion.h and multiply.h.
#pragma once

#include <norv/companion.h>
#include <norv/matrix.h>

NORV_BEGIN_C_NAMES

/// Ends the process at once, as abort does.
[[noreturn]] NORV_API void _NorvTrap();

/// Between the complex and the real attribute layouts. What the real one cannot say is dropped:
/// NorvHermitian becomes NorvSymmetric, and conjugateTransposed is lost. Arrays are shared.
NORV_API NorvMatrixKind _NorvFromKindComplex(NorvMatrixKind kind);
NORV_API NorvMatrixKind _NorvToKindComplex(NorvMatrixKind kind);
NORV_API NorvAttributes_t _NorvFromAttributeComplex(NorvComplexAttributes_t attributes);
NORV_API NorvComplexAttributes_t _NorvToAttributeComplex(NorvAttributes_t attributes);
NORV_API NorvMatrixStructure _NorvFromStructureComplex(NorvMatrixStructureComplex structure);
NORV_API NorvMatrixStructureComplex _NorvToStructureComplex(NorvMatrixStructure structure);

#define NORV_DECLARE(T, Suffix)                                                            \
  /* NorvConvertFromCoordinate in the caller's storage. */                                 \
  NORV_API NorvMatrix<T> _NorvConvertFromCoordinate_##Suffix(                              \
      int32_t rowCount, int32_t columnCount, int64_t blockCount, uint8_t blockSize,        \
      NorvAttributes_t attributes, const int32_t* entryRows, const int32_t* entryColumns,  \
      const T* entryValues, void* storage, int32_t* workspace);                            \
  /* NorvConvertFromOpaque, with all its checks. */                                        \
  NORV_API NorvMatrix<T> _NorvConvertFromOpaque_##Suffix(norv_matrix<T>* matrix);          \
  /* Y = alpha A X, or with addTo Y += alpha A X. */                                       \
  NORV_API void _NorvSpMV_##Suffix(bool addTo, T alpha, NorvMatrix<T> A, DenseMatrix<T> X, \
                                   DenseMatrix<T> Y);
NORV_FOR_EACH_ELEMENT(NORV_DECLARE)
#undef NORV_DECLARE

NORV_END_C_NAMES
