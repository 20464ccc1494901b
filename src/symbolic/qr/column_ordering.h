// The order in which QR eliminates the block columns.
#pragma once

#include "symbolic/permutation.h"
#include "symbolic/qr/factored_pattern.h"

namespace norv {

// Fills both arrays of `ordering` by options.orderMethod. A caller's ordering must have been
// checked. Returns false if it could not.
[[nodiscard]] bool OrderColumns(NorvFactorizationType type, const FactoredPattern& pattern,
                                const NorvSymbolicFactorOptions& options, Permutation ordering);

}  // namespace norv
