// Recomputing, in place, the changed rows and columns of supernodes that keep their pivots.
#pragma once

#include "core/carver.h"
#include "update/update_plan.h"

namespace norv {

// Refreshes L, for the rows, or U, for the columns; neither depends on the other. A supernode whose
// pivots no longer serve is marked instead, with all that follows from it. Takes 32 bytes of the
// workspace for each index and 8 for each supernode. Reports a failed allocation.
template <Element T>
NorvStatusCode RefreshCleanSupernodes(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                                      LUAxis axis, UpdatePlan& plan, Carver workspace);

}  // namespace norv
