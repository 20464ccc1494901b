// The bridge to METIS.
#pragma once

#include "symbolic/permutation.h"
#include "symbolic/weights.h"

#include <norv/symbolic.h>

namespace norv {

// Orders a pattern that holds both triangles and no diagonal. Returns false after reporting.
bool OrderByNestedDissection(Weights weights, Permutation ordering,
                             const NorvSymbolicFactorOptions& options,
                             const NorvMatrixStructure& pattern);

}  // namespace norv
