// Restarted GMRES (Saad and Schultz) and flexible GMRES (Saad).
//
// A cycle of up to m steps builds an orthonormal basis V with A M^-1 V(:, 0:j) = V(:, 0:j+1) H.
// Rotations keep H triangular, and turn |r| e_0 into g, whose last element is the residual that is
// left. Only at the end of the cycle does x move, by M^-1 V y where H y = g. The flexible method
// keeps Z = M^-1 V as it was applied, and moves by Z y.

#include "iterative/givens_rotation.h"
#include "iterative/gmres.h"

namespace norv {
namespace {

template <Element T>
class RestartedGMRES {
 public:
  RestartedGMRES(const NorvGMRESOptions& options, const LinearSystem<T>& system,
                 const StepArguments<T>& step, StateCarver<T> carve)
      : system_(system),
        step_(step),
        m_(VectorCount(options)),
        flexible_(options.gmresKind == NorvGMRESKindFGMRES),
        basis_(carve.slots(system.n(), CheckedSize(m_) + 1)),
        hessenberg_(carve.perColumn(CheckedSize(m_) * m_)),
        rotations_(carve.template perColumn<GivensRotation<T>>(m_)),
        operatorProduct_(carve.block(system.n())),
        workBlock_(carve.block(system.n())),
        preconditionedBasis_(carve.slots(system.n(), flexible_ ? m_ : 0)),
        residualCoefficients_(carve.perColumn(CheckedSize(m_) + 1)),
        cycleSteps_(carve.template perColumn<int32_t>()) {}

  void startCycle() const {
    for (int c = 0; c < system_.nrhs(); ++c) {
      const VectorView<T> r = Column(step_.R, c).segment(0, system_.n());
      const Real<T> beta = step_.converged[c] ? 0 : Norm(r);
      Normalise(r, beta, basis_(0, c));
      coefficientsOf(c)[0] = beta;
      cycleSteps_[c] = 0;
    }
  }

  void makeStep(int j) const {
    const DenseMatrix<T> Z = flexible_ ? preconditionedBasis_[j] : workBlock_;
    system_.multiply(system_.precondition(basis_[j], Z), operatorProduct_);
    for (int c = 0; c < system_.nrhs(); ++c) {
      // An idle column still takes part in the products, and so must hold something.
      if (step_.converged[c] || !extendBasis(j, c)) SetToZero(basis_(j + 1, c));
      if (!step_.converged[c]) step_.measure(c) = std::abs(coefficientsOf(c)[cycleSteps_[c]]);
    }
  }

  void endCycle() const {
    for (int c = 0; c < system_.nrhs(); ++c) combineBasis(c, Column(workBlock_, c));
    const DenseMatrix<T> correction =
        flexible_ ? workBlock_ : system_.precondition(workBlock_, operatorProduct_);
    for (int c = 0; c < system_.nrhs(); ++c) {
      if (cycleSteps_[c] > 0) Axpy(1, Column(correction, c), Column(system_.X, c));
    }
    ComputeResidual(system_, step_.R);
  }

 private:
  MatrixView<T> hessenbergOf(int c) const {
    return {hessenberg_.subspan(size_t(c) * m_ * m_), m_, m_};
  }
  std::span<GivensRotation<T>> rotationsOf(int c) const {
    return rotations_.subspan(size_t(c) * m_, m_);
  }
  std::span<T> coefficientsOf(int c) const {
    return residualCoefficients_.subspan(size_t(c) * (m_ + 1), m_ + 1);
  }

  // Step j of right-hand side c. False if its cycle has ended early: because no residual is left,
  // or because A is singular on the Krylov space, so that H would be too.
  bool extendBasis(int j, int c) const {
    const std::span<T> g = coefficientsOf(c);
    if (cycleSteps_[c] < j || g[j] == T(0)) return false;

    const VectorView<T> w = Column(operatorProduct_, c);
    const std::span<T> h = hessenbergOf(c).column(j);
    const std::span<GivensRotation<T>> rotations = rotationsOf(c);
    for (int i = 0; i <= j; ++i) {
      h[i] = Dot(basis_(i, c), w);
      Axpy(-h[i], basis_(i, c), w);
    }
    const Real<T> eta = Norm(w);
    for (int i = 0; i < j; ++i) rotations[i].apply(h[i], h[i + 1]);
    if (eta == 0 && h[j] == T(0)) return false;

    Normalise(w, eta, basis_(j + 1, c));
    rotations[j] = GivensRotation<T>::Eliminating(h[j], eta);
    g[j + 1] = 0;
    rotations[j].apply(g[j], g[j + 1]);
    ++cycleSteps_[c];
    return true;
  }

  // The residual after q steps was the norm of g(q:end), since later rotations have kept that.
  int usefulSteps(int c) const {
    const VectorView<T> g = coefficientsOf(c).first(cycleSteps_[c] + 1);
    const Real<T> initial = Norm(g);
    int q = cycleSteps_[c];
    while (q > 0 && IsBelowRounding(Norm(g.segment(q - 1, g.size() - q + 1)), initial)) --q;
    return q;
  }

  // sum = V y or Z y, with y found by back substitution in the place of g.
  void combineBasis(int c, VectorView<T> sum) const {
    const Slots<T>& vectors = flexible_ ? preconditionedBasis_ : basis_;
    const MatrixView<T> h = hessenbergOf(c);
    const std::span<T> y = coefficientsOf(c);
    SetToZero(sum);
    for (int j = usefulSteps(c) - 1; j >= 0; --j) {
      y[j] /= h(j, j);
      for (int i = 0; i < j; ++i) y[i] -= h(i, j) * y[j];
      Axpy(y[j], vectors(j, c), sum);
    }
  }

  const LinearSystem<T>& system_;
  const StepArguments<T>& step_;
  int m_;
  bool flexible_;

  // The state, in the order in which it lies.
  Slots<T> basis_;
  std::span<T> hessenberg_;
  std::span<GivensRotation<T>> rotations_;
  DenseMatrix<T> operatorProduct_;
  DenseMatrix<T> workBlock_;
  Slots<T> preconditionedBasis_;
  std::span<T> residualCoefficients_;
  std::span<int32_t> cycleSteps_;  // The order of each column's H.
};

}  // namespace

template <Element T>
void IterateRestarted(const NorvGMRESOptions& options, const LinearSystem<T>& system,
                      const StepArguments<T>& step) {
  const CheckedSize bytes = GetGMRESStateSize<T>(options, system.n(), system.nrhs());
  const RestartedGMRES<T> gmres(options, system, step, {step.state, bytes, system.nrhs()});
  if (step.iteration < 0) return gmres.endCycle();
  const int j = step.iteration % VectorCount(options);
  if (j == 0 && step.iteration > 0) gmres.endCycle();
  if (j == 0) gmres.startCycle();
  gmres.makeStep(j);
}

#define NORV_INSTANTIATE(T, Suffix)                                               \
  template void IterateRestarted(const NorvGMRESOptions&, const LinearSystem<T>&, \
                                 const StepArguments<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
