// From the pattern that is factored to its record.
#pragma once

#include "symbolic/qr/factored_pattern.h"
#include "symbolic/qr/record.h"

namespace norv {

// Sets symbolic.symbolicData to a new record; or keeps nothing and returns the failure.
NorvStatusCode BuildQRSymbolicRecord(NorvOpaqueSymbolicFactorization& symbolic,
                                     const FactoredPattern& pattern,
                                     const NorvSymbolicFactorOptions& options);

}  // namespace norv
