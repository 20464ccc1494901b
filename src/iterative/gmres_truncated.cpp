// DQGMRES, the direct quasi-GMRES of Saad and Wu.
//
// Each basis vector is orthogonalised against the last m only, so the Hessenberg matrix is banded,
// and so is the triangle R that rotations make of it. The directions P = M^-1 V R^-1 then follow
// from a recurrence of m terms, and x moves at every step. Whatever belongs to step t lies in slot
// t mod m of a ring.

#include "iterative/givens_rotation.h"
#include "iterative/gmres.h"

namespace norv {
namespace {

template <Element T>
class TruncatedGMRES {
 public:
  TruncatedGMRES(int m, const LinearSystem<T>& system, const StepArguments<T>& step,
                 StateCarver<T> carve)
      : system_(system),
        step_(step),
        m_(m),
        i_(step.iteration),
        basis_(carve.slots(system.n(), m)),
        rotations_(carve.template perColumn<GivensRotation<T>>(m)),
        operatorProduct_(carve.block(system.n())),
        directions_(carve.slots(system.n(), m)),
        workBlock_(carve.block(system.n())),
        residualCoefficients_(carve.perColumn()),
        initialNorms_(carve.template perColumn<Real<T>>()) {}

  void start() const {
    for (int c = 0; c < system_.nrhs(); ++c) {
      const VectorView<T> r = Column(step_.R, c).segment(0, system_.n());
      const Real<T> beta = step_.converged[c] ? 0 : Norm(r);
      Normalise(r, beta, basis_(0, c));
      residualCoefficients_[c] = initialNorms_[c] = beta;
    }
  }

  void makeStep() const {
    const DenseMatrix<T> Z = system_.precondition(basis_[slot(i_)], workBlock_);
    system_.multiply(Z, operatorProduct_);
    for (int c = 0; c < system_.nrhs(); ++c) {
      if (step_.converged[c] || residualCoefficients_[c] == T(0)) {
        // An idle column still takes part in the products, and so must hold something.
        SetToZero(basis_(slot(i_ + 1), c));
      } else {
        advance(c, Column(Z, c), Column(operatorProduct_, c));
      }
      if (!step_.converged[c]) step_.measure(c) = std::abs(residualCoefficients_[c]);
    }
  }

 private:
  int slot(int t) const { return t % m_; }
  GivensRotation<T>& rotation(int t, int c) const { return rotations_[size_t(c) * m_ + slot(t)]; }

  // Orthogonalises w, which yields column i of the Hessenberg matrix from the top. Each element is
  // rotated into R and used at once: p = z - sum of R(t, i) p_t, in the place of p_(i-m). Returns
  // the diagonal element, which still awaits its own rotation.
  T orthogonalise(int c, VectorView<T> z, VectorView<T> w, VectorView<T> p) const {
    const int oldest = std::max(0, i_ - m_ + 1);
    T above = 0;
    for (int t = oldest; t <= i_; ++t) {
      T h = Dot(basis_(slot(t), c), w);
      Axpy(-h, basis_(slot(t), c), w);
      if (t > 0) rotation(t - 1, c).apply(above, h);
      if (t == oldest) {
        Xpby(z, -above, p);
      } else {
        Axpy(-above, directions_(slot(t - 1), c), p);
      }
      above = h;
    }
    return above;
  }

  // The step of right-hand side c, given z = M^-1 v_i and w = A z.
  void advance(int c, VectorView<T> z, VectorView<T> w) const {
    const VectorView<T> p = directions_(slot(i_), c);
    T diagonal = orthogonalise(c, z, w, p);
    const Real<T> norm = Norm(w);
    const bool singular = norm == 0 && diagonal == T(0);  // A is, on the Krylov space.
    const Real<T> eta = norm == 0 ? std::numeric_limits<Real<T>>::min() : norm;
    rotation(i_, c) = GivensRotation<T>::Eliminating(diagonal, eta);

    T& gamma = residualCoefficients_[c];
    const bool useful = !singular && !IsBelowRounding(std::abs(gamma), initialNorms_[c]);
    T tau = std::exchange(gamma, 0);
    rotation(i_, c).apply(tau, gamma);
    if (useful) {
      Scale(T(1) / diagonal, p);
      Axpy(tau, p, Column(system_.X, c));
    } else {
      SetToZero(p);
    }

    // Last, since z may lie in the slot that this overwrites.
    Normalise(w, norm, basis_(slot(i_ + 1), c));
  }

  const LinearSystem<T>& system_;
  const StepArguments<T>& step_;
  int m_;
  int i_;

  // The state, in the order in which it lies.
  Slots<T> basis_;
  std::span<GivensRotation<T>> rotations_;
  DenseMatrix<T> operatorProduct_;
  Slots<T> directions_;
  DenseMatrix<T> workBlock_;
  std::span<T> residualCoefficients_;  // The last element of each rotated right-hand side.
  std::span<Real<T>> initialNorms_;
};

}  // namespace

template <Element T>
void IterateTruncated(const NorvGMRESOptions& options, const LinearSystem<T>& system,
                      const StepArguments<T>& step) {
  if (step.iteration < 0) return ComputeResidual(system, step.R);
  const CheckedSize bytes = GetGMRESStateSize<T>(options, system.n(), system.nrhs());
  const TruncatedGMRES<T> gmres(VectorCount(options), system, step,
                                {step.state, bytes, system.nrhs()});
  if (step.iteration == 0) gmres.start();
  gmres.makeStep();
}

#define NORV_INSTANTIATE(T, Suffix)                                               \
  template void IterateTruncated(const NorvGMRESOptions&, const LinearSystem<T>&, \
                                 const StepArguments<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
