// DQGMRES, the direct quasi-GMRES of Saad and Wu.
//
// Each basis vector is orthogonalised against the last m only, so the Hessenberg matrix is banded,
// and so is the triangle R that rotations make of it. The directions P = M^-1 V R^-1 then follow
// from a recurrence of m terms, and x moves at every step. Whatever belongs to step t lies in slot
// t mod m of a ring.

#include "iterative/givens_rotation.h"
#include "iterative/gmres.h"

#include <limits>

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
        hessenberg_(carve.perColumn(m)),
        rotations_(carve.template perColumn<GivensRotation<T>>(m)),
        operatorProduct_(carve.block(system.n())),
        directions_(carve.slots(system.n(), m)),
        workBlock_(carve.block(system.n())),
        residualCoefficients_(carve.perColumn()) {}

  void start() const {
    for (int c = 0; c < system_.nrhs(); ++c) {
      const VectorView<T> r = Column(step_.R, c).segment(0, system_.n());
      const Real<T> beta = step_.converged[c] ? 0 : Norm(r);
      Normalise(r, beta, basis_(0, c));
      residualCoefficients_[c] = beta;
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
  int oldestKept() const { return std::max(0, i_ - m_ + 1); }
  GivensRotation<T>& rotation(int t, int c) const { return rotations_[size_t(c) * m_ + slot(t)]; }

  // The step of right-hand side c, given z = M^-1 v_i and w = A z.
  void advance(int c, VectorView<T> z, VectorView<T> w) const {
    const std::span<T> h = hessenberg_.subspan(size_t(c) * m_, m_);
    const Real<T> norm = Orthogonalise(w, basis_, c, oldestKept(), i_, h);
    const Real<T> eta = norm == 0 ? std::numeric_limits<Real<T>>::min() : norm;

    // The oldest rotation reaches one row above the band, for which the ring has no slot.
    T fill = 0;
    if (i_ >= m_) rotation(i_ - m_, c).apply(fill, h[slot(oldestKept())]);
    for (int t = oldestKept(); t < i_; ++t) rotation(t, c).apply(h[slot(t)], h[slot(t + 1)]);
    T& diagonal = h[slot(i_)];
    const bool singular = norm == 0 && diagonal == T(0);
    rotation(i_, c) = GivensRotation<T>::Eliminating(diagonal, eta);

    T tau = std::exchange(residualCoefficients_[c], 0);
    rotation(i_, c).apply(tau, residualCoefficients_[c]);

    // p_i takes the place of p_(i-m). If A is singular on the Krylov space, there is no way to go.
    const VectorView<T> p = directions_(slot(i_), c);
    Xpby(z, -fill, p);
    for (int t = oldestKept(); t < i_; ++t) Axpy(-h[slot(t)], directions_(slot(t), c), p);
    Scale(singular ? T(0) : T(1) / diagonal, p);
    Axpy(tau, p, Column(system_.X, c));

    // Last, since z may lie in the slot that this overwrites.
    Normalise(w, norm, basis_(slot(i_ + 1), c));
  }

  const LinearSystem<T>& system_;
  const StepArguments<T>& step_;
  int m_;
  int i_;

  // The state, in the order in which it lies.
  Slots<T> basis_;
  std::span<T> hessenberg_;  // The current column only, its rows by slot.
  std::span<GivensRotation<T>> rotations_;
  DenseMatrix<T> operatorProduct_;
  Slots<T> directions_;
  DenseMatrix<T> workBlock_;
  std::span<T> residualCoefficients_;  // The last element of each rotated right-hand side.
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
