// The vector work of LSMR. With A standing for A M^-1, the Golub-Kahan bidiagonalisation
//
//   beta u = b                  alpha v = A^H u                to start,
//   beta u = A v - alpha u      alpha v = A^H u - beta v       at each step,
//
// yields unit vectors u and v, and the scalars from which LSMRRecurrence says how x moves.

#include "iterative/lsmr.h"

namespace norv {
namespace {

// Returns the norm that x had. One that overflows becomes NaN: dividing by it would leave zeros,
// which pass for a solved column.
template <Element T>
Real<T> MakeUnit(VectorView<T> x) {
  Real<T> norm = Norm(x);
  if (std::isinf(norm)) norm = std::numeric_limits<Real<T>>::quiet_NaN();
  Normalise(x, norm, x);
  return norm;
}

}  // namespace

template <Element T>
LSMRIteration<T>::LSMRIteration(const NorvLSMROptions& options, const LinearSystem<T>& system,
                                const bool* converged, StateCarver<T> carve)
    : system_(system),
      converged_(converged),
      damping_(Real<T>(options.damping)),
      localCapacity_(WindowCapacity(options, system.m(), system.n())),
      columns_(carve.template perColumn<LSMRColumnState<Real<T>>>()),
      H_(carve.block(system.n())),
      Hbar_(carve.block(system.n())),
      localVectors_(carve.slots(system.n(), localCapacity_)),
      U_(carve.block(system.m())),
      V_(carve.block(system.n())),
      S1_(carve.blockIf(system.preconditioned(), system.n())),
      S2_(carve.blockIf(system.preconditioned(), system.n())) {}

template <Element T>
bool LSMRIteration<T>::start() const {
  CopyDenseMatrix(system_.B, U_);
  StoredView(system_.X).fill(0);
  for (int j = 0; j < system_.nrhs(); ++j) {
    columns_[j] = {};
    if (!converged_[j]) columns_[j].beta = MakeUnit(Column(U_, j));
  }
  // Tests are for zero, not for being positive, so that a NaN never passes for a solved column.
  if (std::ranges::all_of(columns_, [](const auto& column) { return column.beta == 0; }))
    return true;

  multiplyByAdjoint(false);
  for (int j = 0; j < system_.nrhs(); ++j) {
    auto& column = columns_[j];
    const VectorView<T> v = Column(V_, j);
    if (column.beta != 0) column.alpha = MakeUnit(v);
    if (column.alpha == 0) continue;
    column.finished = false;
    column.recurrence = {column.alpha, column.beta};
    if (localCapacity_ > 0) Copy(v, localVectors_(0, j));
    Copy(v, Column(H_, j));
    SetToZero(Column(Hbar_, j));
  }
  return std::ranges::all_of(columns_, [](const auto& column) { return column.finished; });
}

template <Element T>
void LSMRIteration<T>::step(int iteration) const {
  if (nextLeftVectors()) multiplyByAdjoint(true);
  for (int j = 0; j < system_.nrhs(); ++j) {
    if (!isActive(j)) continue;
    auto& column = columns_[j];
    if (column.beta != 0) nextRightVector(j);
    const auto update =
        column.recurrence.advance(column.beta, column.alpha, damping_, iteration == 0);
    if (column.settled) continue;
    Xpby(Column(H_, j), -update.hbarFactor, Column(Hbar_, j));
    Axpy(update.xFactor, Column(Hbar_, j), Column(system_.X, j));
    Xpby(Column(V_, j), -update.hFactor, Column(H_, j));
    column.settled = column.recurrence.isBelowRounding();
  }
}

template <Element T>
void LSMRIteration<T>::finish() const {
  if (!system_.preconditioned()) return;
  CopyDenseMatrix(system_.X, S1_);
  system_.precondition(S1_, system_.X, CblasNoTrans);
}

// Once A^H r is exactly zero the Krylov space is exhausted: a further step would divide by zero.
template <Element T>
bool LSMRIteration<T>::isActive(int j) const {
  return !converged_[j] && columns_[j].recurrence.relativeNormAr() != 0;
}

// V = M^-H A^H U, or with addTo V += M^-H A^H U.
template <Element T>
void LSMRIteration<T>::multiplyByAdjoint(bool addTo) const {
  if (!system_.preconditioned()) return system_.applyOperator(addTo, kAdjoint<T>, U_, V_);
  system_.applyOperator(false, kAdjoint<T>, U_, S1_);
  system_.precondition(S1_, addTo ? S2_ : V_, kAdjoint<T>);
  if (!addTo) return;
  for (int j = 0; j < system_.nrhs(); ++j) Axpy(1, Column(S2_, j), Column(V_, j));
}

// beta u = A M^-1 v - alpha u, and v *= -beta to await the adjoint product. Returns whether any
// column needs that product.
template <Element T>
bool LSMRIteration<T>::nextLeftVectors() const {
  for (int j = 0; j < system_.nrhs(); ++j) {
    if (isActive(j)) {
      Scale(-columns_[j].alpha, Column(U_, j));
    } else {
      // An idle column still takes part in the products, where it would grow without bound.
      SetToZero(Column(U_, j));
      SetToZero(Column(V_, j));
    }
  }
  system_.applyOperator(true, CblasNoTrans, system_.precondition(V_, S1_, CblasNoTrans), U_);

  bool any = false;
  for (int j = 0; j < system_.nrhs(); ++j) {
    if (!isActive(j)) continue;
    const Real<T> beta = columns_[j].beta = MakeUnit(Column(U_, j));
    if (beta == 0) continue;
    if (localCapacity_ > 0) remember(j);
    Scale(-beta, Column(V_, j));
    any = true;
  }
  return any;
}

// Reorthogonalises v against the window, and normalises it.
template <Element T>
void LSMRIteration<T>::nextRightVector(int j) const {
  auto& column = columns_[j];
  const VectorView<T> v = Column(V_, j);
  const int count =
      column.queueFull ? localCapacity_ : std::min(localCapacity_, column.localPointer + 1);
  for (int slot = 0; slot < count; ++slot) {
    const VectorView<T> w = localVectors_(slot, j);
    Axpy(-Dot(w, v), w, v);
  }
  column.alpha = MakeUnit(v);
}

// Puts v into the window, in place of the oldest vector once that is full.
template <Element T>
void LSMRIteration<T>::remember(int j) const {
  auto& column = columns_[j];
  column.localPointer = (column.localPointer + 1) % localCapacity_;
  if (column.localPointer == 0) column.queueFull = true;
  Copy(Column(V_, j), localVectors_(column.localPointer, j));
}

template <Element T>
void Iterate(const NorvLSMROptions& options, const LinearSystem<T>& system,
             const StepArguments<T>& step) {
  const LSMRIteration<T> lsmr(options, system, step.state, step.converged);
  if (step.iteration < 0) {
    lsmr.finish();
    return ComputeResidual(system, step.R);
  }
  if (step.iteration == 0 && lsmr.start()) return;
  lsmr.step(step.iteration);
  for (int j = 0; j < system.nrhs(); ++j) {
    const auto& estimates = lsmr.column(j).recurrence;
    const Real<T> measures[] = {estimates.normAr(), estimates.normr(), estimates.normA(),
                                estimates.condA()};
    const VectorView<T> r = Column(step.R, j);
    for (int i = 0; i < std::min(4, r.size()); ++i) r[i] = measures[i];
  }
}

#define NORV_INSTANTIATE(T, Suffix) \
  template class LSMRIteration<T>;  \
  template void Iterate(const NorvLSMROptions&, const LinearSystem<T>&, const StepArguments<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
