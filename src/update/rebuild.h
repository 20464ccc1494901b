// Factoring the marked supernodes anew, on top of clean ones that are up to date.
#pragma once

#include "core/carver.h"
#include "update/update_plan.h"

namespace norv {

// Takes what an LUFrontBuilder does of the workspace, then 16 bytes for each index and 8 for each
// supernode. The plan is used up.
template <Element T>
NorvStatusCode RebuildMarkedSupernodes(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                                       UpdatePlan& plan, Carver workspace);

}  // namespace norv
