// The scalar recurrences of LSMR for one right-hand side, under the names of Fong and Saunders,
// "LSMR: An iterative algorithm for sparse least-squares problems" (2011). The bidiagonal matrix is
// real even for a complex A, and so is everything here.
//
// A measure that overflowed or vanished would pass for convergence. So the recurrences run for
// b / |b|, which spares them the product |A| |b|, and keep sums of squares as their roots.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace norv {

// The rotation that takes (a, b) to (r, 0).
template <typename R>
struct PlaneRotation {
  PlaneRotation(R a, R b) : r(std::hypot(a, b)), c(a / r), s(b / r) {}

  R r;
  R c;
  R s;
};

template <typename R>
class LSMRRecurrence {
 public:
  // hbar = h - hbarFactor hbar;  x += xFactor hbar;  h = v - hFactor h.
  struct Update {
    R hbarFactor;
    R xFactor;
    R hFactor;
  };

  LSMRRecurrence() = default;
  LSMRRecurrence(R alpha, R beta)
      : normb_(beta), alphabar_(alpha), zetabar_(alpha), bidiagonalNorm_(alpha) {}

  // Estimates of |A^H r|, |r|, the Frobenius norm of A, and cond(A).
  R normAr() const { return relativeNormAr() * normb_; }
  R normr() const { return relativeNormr() * normb_; }
  R normA() const { return normA_; }
  R condA() const { return condA_; }

  // The first two as fractions of |b|.
  R relativeNormAr() const { return std::abs(zetabar_); }
  R relativeNormr() const { return normr_; }
  R normb() const { return normb_; }

  // Whether the residual, or its part in the range of A, has fallen to the level of rounding.
  bool isBelowRounding() const {
    constexpr R kEpsilon = std::numeric_limits<R>::epsilon();
    return normr_ <= kEpsilon || relativeNormAr() <= kEpsilon * normA_ * normr_;
  }

  // Takes in the next two elements of the bidiagonal matrix.
  Update advance(R beta, R alpha, R damping, bool firstStep) {
    // Eliminate the damping, then turn the lower bidiagonal matrix into an upper one, and that into
    // a lower one again.
    const PlaneRotation<R> hat(alphabar_, damping);
    const PlaneRotation<R> first(hat.r, beta);
    const R thetanew = first.s * alpha;
    const R thetabar = sbar_ * first.r;
    const R rhotemp = cbar_ * first.r;
    const PlaneRotation<R> bar(rhotemp, thetanew);
    const R zeta = bar.c * zetabar_;
    const Update update = {.hbarFactor = (thetabar / rho_) * (first.r / rhobar_),
                           .xFactor = (zeta / bar.r) * (normb_ / first.r),
                           .hFactor = thetanew / first.r};

    estimateResidual(hat, first, thetabar, bar.r, zeta);
    normA_ = std::hypot(bidiagonalNorm_, beta);
    bidiagonalNorm_ = std::hypot(normA_, alpha);
    maxrbar_ = std::max(maxrbar_, rhobar_);
    if (!firstStep) minrbar_ = std::min(minrbar_, rhobar_);
    condA_ = std::max(maxrbar_, rhotemp) / std::min(minrbar_, rhotemp);

    alphabar_ = first.c * alpha;
    rho_ = first.r;
    rhobar_ = bar.r;
    cbar_ = bar.c;
    sbar_ = bar.s;
    zeta_ = zeta;
    zetabar_ *= -bar.s;
    return update;
  }

 private:
  void estimateResidual(PlaneRotation<R> hat, PlaneRotation<R> first, R thetabar, R rhobar,
                        R zeta) {
    const R betaacute = hat.c * betadd_;
    dampedNorm_ = std::hypot(dampedNorm_, hat.s * betadd_);
    betadd_ = -first.s * betaacute;

    const PlaneRotation<R> tilde(rhodold_, thetabar);
    tautildeold_ = (zeta_ - thetatilde_ * tautildeold_) / tilde.r;
    thetatilde_ = tilde.s * rhobar;
    rhodold_ = tilde.c * rhobar;
    betad_ = -tilde.s * betad_ + tilde.c * first.c * betaacute;
    const R taud = (zeta - thetatilde_ * tautildeold_) / rhodold_;
    normr_ = std::hypot(std::hypot(dampedNorm_, betad_ - taud), betadd_);
  }

  R normb_ = 0;
  R alphabar_ = 0;
  R cbar_ = 1;
  R sbar_ = 0;
  R rho_ = 1;
  R rhobar_ = 1;
  R zeta_ = 0;
  R zetabar_ = 0;

  R betad_ = 0;
  R betadd_ = 1;
  R dampedNorm_ = 0;
  R rhodold_ = 1;
  R tautildeold_ = 0;
  R thetatilde_ = 0;
  R normr_ = 0;

  R bidiagonalNorm_ = 0;
  R normA_ = 0;

  R maxrbar_ = 0;
  R minrbar_ = std::numeric_limits<R>::max();
  R condA_ = -1;
};

}  // namespace norv
