// The preconditioned conjugate gradient method of Hestenes and Stiefel. One step is
//
//   z = M^-1 r      rho' = z^H r         p = z + (rho' / rho) p
//   q = A p         alpha = rho' / p^H q      x += alpha p      r -= alpha q

#include "iterative/cg.h"

#include "iterative/residual_driver.h"

namespace norv {
namespace {

template <Element T>
struct CGState {
  std::span<T> rho;
  DenseMatrix<T> operatorProducts;
  DenseMatrix<T> preconditionedResiduals;
  DenseMatrix<T> searchDirections;

  // Between steps, the first row of R carries the norms, and its own elements wait in the block of
  // products, which is idle then.
  T& savedFirstRow(int j) const { return operatorProducts.values[j]; }
};

template <Element T>
CGState<T> LayOutState(const LinearSystem<T>& system, void* state) {
  const int n = system.n();
  StateCarver<T> carve(state, GetCGStateSize<T>(system.preconditioned(), n, system.nrhs()),
                       system.nrhs());
  return {.rho = carve.perColumn(),
          .operatorProducts = carve.block(n),
          .preconditionedResiduals = carve.blockIf(system.preconditioned(), n),
          .searchDirections = carve.block(n)};
}

template <Element T>
void ChooseDirections(const LinearSystem<T>& system, const CGState<T>& state,
                      const DenseMatrix<T>& R, bool first) {
  const DenseMatrix<T> Z = system.precondition(R, state.preconditionedResiduals);
  for (int j = 0; j < system.nrhs(); ++j) {
    const T rho = Dot(Column(Z, j), Column(R, j));
    const T beta = first || state.rho[j] == T(0) ? T(0) : rho / state.rho[j];
    Xpby(Column(Z, j), beta, Column(state.searchDirections, j));
    state.rho[j] = rho;
  }
}

// Zero, or so far into underflow that half of its digits are lost: steps that rest on it diverge.
template <Element T>
bool HasVanished(T product) {
  using Limits = std::numeric_limits<Real<T>>;
  return std::abs(product) < Limits::min() * std::sqrt(Limits::epsilon());
}

// Moves x along its search direction, and returns the norm of the residual r there.
template <Element T>
Real<T> MoveAlongDirection(const CGState<T>& state, int j, VectorView<T> x, VectorView<T> r) {
  const VectorView<T> p = Column(state.searchDirections, j);
  const VectorView<T> q = Column(state.operatorProducts, j);
  const T curvature = Dot(p, q);
  // The column is solved, or A is not definite.
  if (HasVanished(state.rho[j]) || HasVanished(curvature)) return Norm(r);
  const T alpha = state.rho[j] / curvature;
  Axpy(alpha, p, x);
  return AxpyAndNorm(-alpha, q, r);
}

}  // namespace

template <Element T>
void Iterate(const NorvCGOptions&, const LinearSystem<T>& system, const StepArguments<T>& step) {
  const CGState<T> state = LayOutState(system, step.state);
  if (step.iteration != 0) {
    for (int j = 0; j < system.nrhs(); ++j) step.measure(j) = state.savedFirstRow(j);
  }
  if (step.iteration < 0) return;

  const int n = system.n();
  const DenseMatrix<T> R = LeadingRows(step.R, n);
  ChooseDirections(system, state, R, step.iteration == 0);
  system.multiply(state.searchDirections, state.operatorProducts);
  for (int j = 0; j < system.nrhs(); ++j) {
    const VectorView<T> r = Column(R, j);
    const Real<T> norm =
        step.converged[j] ? Norm(r) : MoveAlongDirection(state, j, Column(system.X, j), r);
    // This overwrites only products of the columns up to j, which have been used.
    state.savedFirstRow(j) = r[0];
    // The measure covers all of the caller's R, which may be taller than B.
    const VectorView<T> whole = Column(step.R, j);
    step.measure(j) = std::hypot(norm, Norm(whole.segment(n, whole.size() - n)));
  }
}

template <Element T>
NorvIterationStatus Solve(const NorvCGOptions& options, const LinearSystem<T>& system) {
  ResidualDriver<T> driver(options, system);
  if (!driver.start(GetCGStateSize<T>(system.preconditioned(), system.n(), system.nrhs())))
    return NorvIterationAllocationFailed;

  if (options.statusHandler) options.statusHandler("   Itr   ||r[0]||_2\n");
  for (int steps = 0; steps < driver.limit(); ++steps) {
    if (IsProgressDue(steps, 10)) driver.reportProgress(steps);
    Iterate(options, system, driver.step(steps));
    if (driver.flagConvergedColumns()) {
      driver.reportProgress(steps + 1);
      return NorvIterationAllConverged;
    }
  }
  return driver.reportLimitReached();
}

#define NORV_INSTANTIATE(T, Suffix)                                                             \
  template void Iterate(const NorvCGOptions&, const LinearSystem<T>&, const StepArguments<T>&); \
  template NorvIterationStatus Solve(const NorvCGOptions&, const LinearSystem<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
