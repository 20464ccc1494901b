// The symbolic factorization of the QR family.
#pragma once

#include <norv/symbolic.h>

namespace norv {

NorvOpaqueSymbolicFactorization AnalyseQR(NorvFactorizationType type,
                                          const NorvMatrixStructure& structure,
                                          const NorvSymbolicFactorOptions& options);

// Drops one reference; the last one frees both allocations.
void ReleaseQRSymbolicRecord(const NorvOpaqueSymbolicFactorization& symbolic);

}  // namespace norv
