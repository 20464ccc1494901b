// The GMRES family: DQGMRES, restarted GMRES and flexible GMRES.
#pragma once

#include "iterative/linear_system.h"

#include <limits>

namespace norv {

// The length of a cycle, or of the window of DQGMRES.
inline int VectorCount(const NorvGMRESOptions& options) {
  return options.vectorCount == 0 ? 16 : options.vectorCount;
}

inline bool IsRestarted(const NorvGMRESOptions& options) {
  return options.gmresKind == NorvGMRESKindGMRES || options.gmresKind == NorvGMRESKindFGMRES;
}

template <Element T>
CheckedSize GetGMRESStateSize(const NorvGMRESOptions& options, int n, int nrhs) {
  const CheckedSize m = VectorCount(options);
  if (!IsRestarted(options)) return (m * (m + 3) + (m * 2 + 2) * n) * nrhs * sizeof(T);
  const CheckedSize preconditionedBasis = options.gmresKind == NorvGMRESKindFGMRES ? m * n : 0;
  return (((m + n) * (m + 3) + 1 + preconditionedBasis) * sizeof(T) + sizeof(int32_t)) * nrhs;
}

// Refuses the options with which a step would leave its state.
bool CheckCanStep(const NorvGMRESOptions& options, bool preconditioned);

// Does nothing for an unknown gmresKind.
template <Element T>
void Iterate(const NorvGMRESOptions& options, const LinearSystem<T>& system,
             const StepArguments<T>& step);

template <Element T>
NorvIterationStatus Solve(const NorvGMRESOptions& options, const LinearSystem<T>& system);

// The two kinds of step that Iterate chooses from.
template <Element T>
void IterateRestarted(const NorvGMRESOptions& options, const LinearSystem<T>& system,
                      const StepArguments<T>& step);
template <Element T>
void IterateTruncated(const NorvGMRESOptions& options, const LinearSystem<T>& system,
                      const StepArguments<T>& step);

// Whether x has gained all it can from a basis that was started at the residual norm `initial`.
// From there on the basis loses its independence, and steps along it could ruin x.
template <typename R>
bool IsBelowRounding(R estimate, R initial) {
  return estimate <= std::numeric_limits<R>::epsilon() * initial;
}

}  // namespace norv
