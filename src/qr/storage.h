// Where a QR factorization lives: one block that holds this header and then, in order, the arrays
// that it points to and the fronts.
#pragma once

#include "core/handle.h"

namespace norv {

template <Element T>
struct QRFactorStorage : FactorStorageHeader {
  T** fronts = nullptr;          // QRFrontView says what each holds.
  T* auxiliaryValues = nullptr;  // Reserved, and never touched: min(m, n) elements.
  T* tau = nullptr;              // One for each column of each front; NULL for CholeskyAtA.
};

// Lays the storage out at the start of a block of FactorBytes.
template <Element T>
QRFactorStorage<T>* LayOutQRFactorStorage(const NorvOpaqueSymbolicFactorization& symbolic,
                                          const NorvNumericFactorOptions& options, void* block);

}  // namespace norv
