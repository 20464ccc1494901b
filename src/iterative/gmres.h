// The GMRES family: DQGMRES, restarted GMRES and flexible GMRES.
#pragma once

#include "core/error_frame.h"
#include "iterative/linear_system.h"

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

// Modified Gram-Schmidt against the basis vectors `first` to `last` of right-hand side c, which lie
// in a ring of h.size() slots. Leaves the coefficients in h by slot, and returns the norm of the
// rest.
template <Element T>
Real<T> Orthogonalise(VectorView<T> w, const Slots<T>& basis, int c, int first, int last,
                      std::span<T> h) {
  for (int t = first;; ++t) {
    const int slot = t % int(h.size());
    h[slot] = Dot(basis(slot, c), w);
    if (t == last) return AxpyAndNorm(-h[slot], basis(slot, c), w);
    Axpy(-h[slot], basis(slot, c), w);
  }
}

}  // namespace norv
