// The choice of a fill-reducing ordering for a symmetric pattern.
#pragma once

#include "symbolic/permutation.h"
#include "symbolic/weights.h"

#include <norv/symbolic.h>

namespace norv {

// Orders a pattern that holds both triangles and no diagonal by options.orderMethod, and copies a
// computed ordering to options.ordering unless that is NULL. Both arrays of `ordering` must have
// exactly one entry per column; a caller's ordering must have passed CheckUserOrdering.
//
// Returns false after reporting, and the analysis then ends with NorvStatusIncomplete. `type`
// serves only the message.
[[nodiscard]] bool OrderForFactorization(NorvFactorizationType type, Weights weights,
                                         Permutation ordering,
                                         const NorvSymbolicFactorOptions& options,
                                         const NorvMatrixStructure& pattern);

// The ordering of NorvOrderMethodUser: the given positions, or the natural ones if that is NULL.
void TakeUserOrdering(const int32_t* positions, Permutation ordering);

// Reports that options.orderMethod does not serve this type, and returns false.
bool RefuseOrderMethod(NorvFactorizationType type, const NorvSymbolicFactorOptions& options);

}  // namespace norv
