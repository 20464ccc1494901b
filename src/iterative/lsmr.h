// LSMR, for damped least-squares problems.
#pragma once

#include "iterative/linear_system.h"
#include "iterative/lsmr_recurrence.h"

namespace norv {

template <typename R>
struct LSMRColumnState {
  bool finished = true;  // x = 0 is the solution.
  // x has gained all it can, and only the estimates go on. Further vectors are rounding noise,
  // which may lie in the null space of A, where a step would ruin x.
  bool settled = false;
  bool queueFull = false;
  int32_t localPointer = 0;  // The slot of the window that was written last.
  R alpha = 0;
  R beta = 0;
  LSMRRecurrence<R> recurrence = {};
};

// How many recent vectors are kept for reorthogonalisation.
inline int WindowCapacity(const NorvLSMROptions& options, int m, int n) {
  return std::max(0, std::min({options.vectorCount, m, n}));
}

template <Element T>
CheckedSize GetLSMRStateSize(const NorvLSMROptions& options, bool preconditioned, int m, int n,
                             int nrhs) {
  constexpr int kScalarBytes =
      kIsComplex<T> ? (kIsDoublePrecision<T> ? 272 : 140) : (kIsDoublePrecision<T> ? 168 : 88);
  static_assert(sizeof(LSMRColumnState<Real<T>>) <= kScalarBytes + 3 * sizeof(T));
  const CheckedSize vectors = CheckedSize(WindowCapacity(options, m, n)) + (preconditioned ? 5 : 3);
  return ((vectors * n + m + 3) * sizeof(T) + kScalarBytes) * nrhs + 104;
}

// The method, as a view of a state of GetLSMRStateSize bytes. Until finish(), X holds M x.
template <Element T>
class LSMRIteration {
 public:
  LSMRIteration(const NorvLSMROptions& options, const LinearSystem<T>& system, void* state,
                const bool* converged)
      : LSMRIteration(options, system, converged,
                      {state,
                       GetLSMRStateSize<T>(options, system.preconditioned(), system.m(), system.n(),
                                           system.nrhs()),
                       system.nrhs()}) {}

  // Sets X = 0. True if that solves every column.
  bool start() const;
  void step(int iteration) const;
  void finish() const;

  const LSMRColumnState<Real<T>>& column(int j) const { return columns_[j]; }

 private:
  LSMRIteration(const NorvLSMROptions& options, const LinearSystem<T>& system,
                const bool* converged, StateCarver<T> carve);

  bool isActive(int j) const;
  void multiplyByAdjoint(bool addTo) const;
  bool nextLeftVectors() const;
  void nextRightVector(int j) const;
  void remember(int j) const;

  const LinearSystem<T>& system_;
  const bool* converged_;
  Real<T> damping_;
  int localCapacity_;

  // The state, in the order in which it lies.
  std::span<LSMRColumnState<Real<T>>> columns_;
  DenseMatrix<T> H_;
  DenseMatrix<T> Hbar_;
  Slots<T> localVectors_;
  DenseMatrix<T> U_;
  DenseMatrix<T> V_;
  DenseMatrix<T> S1_;  // Scratch on either side of the preconditioner.
  DenseMatrix<T> S2_;
};

template <Element T>
void Iterate(const NorvLSMROptions& options, const LinearSystem<T>& system,
             const StepArguments<T>& step);

template <Element T>
NorvIterationStatus Solve(const NorvLSMROptions& options, const LinearSystem<T>& system);

}  // namespace norv
