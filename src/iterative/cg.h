// Conjugate gradient.
#pragma once

#include "iterative/linear_system.h"

namespace norv {

template <Element T>
CheckedSize GetCGStateSize(bool preconditioned, int n, int nrhs) {
  return (CheckedSize(n) * (preconditioned ? 3 : 2) + 1) * nrhs * sizeof(T);
}

// Takes options only to look like the steps of the other methods.
template <Element T>
void Iterate(const NorvCGOptions&, const LinearSystem<T>& system, const StepArguments<T>& step);

template <Element T>
NorvIterationStatus Solve(const NorvCGOptions& options, const LinearSystem<T>& system);

}  // namespace norv
