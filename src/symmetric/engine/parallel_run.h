// Factoring the tree of supernodes on several workers.
#pragma once

#include "core/carver.h"
#include "symmetric/engine/context.h"

namespace norv {

// Whether there is enough independent work to repay waking other threads.
bool IsWorthThreads(const SymmetricSymbolicRecord& symbolic, Carver scratch);

// Runs a worker for each scratch of the context. The tasks and locks come from `workspace`.
template <Element T>
NorvStatusCode FactorInParallel(SupernodeFactorContext<T> context, Carver workspace);

}  // namespace norv
