// The factor D of one supernode: Hermitian, with 1 x 1 and 2 x 2 pivots along its diagonal.
//
// The pivoting factorizations keep D in `diagonalPairs`, two slots to a column:
//
//   column   | k     | k+1      k+2     | k+3         |
//   slots    | d  0  | d11 d21  NaN d22 | infinity  0 |
//              1 x 1   2 x 2              a zero pivot, stored so that dividing by it gives 0
//
// Only this file knows that encoding.
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"

#include <limits>
#include <span>
#include <utility>

namespace norv {

template <Element T>
inline constexpr Real<T> kZeroPivot = std::numeric_limits<Real<T>>::infinity();

// What a stored 1 x 1 pivot stands for in a product.
template <std::floating_point R>
R PivotValue(R stored) {
  return std::isinf(stored) ? 0 : stored;
}

// [d11 conj(d21); d21 d22].
template <Element T>
struct Pivot2x2 {
  Real<T> d11;
  T d21;
  Real<T> d22;

  // D [x1; x2].
  std::pair<T, T> timesColumn(T x1, T x2) const {
    return {d11 * x1 + Conj(d21) * x2, d21 * x1 + d22 * x2};
  }

  // [x1 x2] D.
  std::pair<T, T> timesRow(T x1, T x2) const {
    return {x1 * d11 + x2 * d21, x1 * Conj(d21) + x2 * d22};
  }

  Pivot2x2 inverse() const {
    const Real<T> s = safeScale();
    const Pivot2x2 d = scaledBy(s);
    return Pivot2x2{d.d22, -d.d21, d.d11}.scaledBy(1 / d.determinant()).scaledBy(s);
  }

  // Whether both eigenvalues have the sign of d11.
  bool isDefinite() const { return scaledBy(safeScale()).determinant() > 0; }

 private:
  Real<T> determinant() const { return d11 * d22 - std::real(d21 * Conj(d21)); }
  Pivot2x2 scaledBy(Real<T> s) const { return {d11 * s, d21 * s, d22 * s}; }

  // The determinant squares the entries, and so leaves the floating-point range long before they
  // do. If it has, this factor brings its larger term to 1.
  Real<T> safeScale() const {
    if (std::isnormal(determinant())) [[likely]]
      return 1;
    return 1 / std::max(std::sqrt(std::abs(d11)) * std::sqrt(std::abs(d22)), std::abs(d21));
  }
};

template <Element T>
void StorePivot(std::span<T> diagonalPairs, int k, Real<T> d) {
  diagonalPairs[2 * k] = d;
  diagonalPairs[2 * k + 1] = 0;
}

template <Element T>
void StorePivot(std::span<T> diagonalPairs, int k, const Pivot2x2<T>& d) {
  diagonalPairs[2 * k] = d.d11;
  diagonalPairs[2 * k + 1] = d.d21;
  diagonalPairs[2 * k + 2] = std::numeric_limits<Real<T>>::quiet_NaN();
  diagonalPairs[2 * k + 3] = d.d22;
}

// Reads the first `order` columns of a D.
template <Element T>
class BlockDiagonal {
 public:
  static BlockDiagonal InPairs(std::span<const T> diagonalPairs, int order) {
    assert(2 * order <= std::ssize(diagonalPairs));
    return {{diagonalPairs.data(), order, 2}, true};
  }

  // Without pivoting all pivots are 1 x 1, and lie in place of the unit diagonal of L.
  static BlockDiagonal OnDiagonalOf(MatrixView<const T> block) {
    return {{block.data(), block.columns(), block.stride() + 1}, false};
  }

  int order() const { return firstSlots_.size(); }

  // Calls single(k, d) or pair(k, Pivot2x2) for each pivot that starts at a column k in
  // [first, last), where `first` starts one. Returns the column after them: last, or last + 1 if a
  // 2 x 2 pivot straddles it. d is real and as stored, so it may be kZeroPivot.
  int forEachPivot(int first, int last, auto single, auto pair) const {
    int k = first;
    while (k < last) {
      const Real<T> d = std::real(firstSlots_[k]);
      if (startsPair(k)) {
        pair(k, Pivot2x2<T>{d, secondSlot(k), std::real(secondSlot(k + 1))});
        k += 2;
      } else {
        single(k, d);
        k += 1;
      }
    }
    return k;
  }

  void forEachPivot(auto single, auto pair) const { forEachPivot(0, order(), single, pair); }

 private:
  BlockDiagonal(VectorView<const T> firstSlots, bool inPairs)
      : firstSlots_(firstSlots), inPairs_(inPairs) {}

  bool startsPair(int k) const {
    return inPairs_ && k + 1 < order() && std::isnan(std::real(firstSlots_[k + 1]));
  }
  T secondSlot(int k) const { return (&firstSlots_[k])[1]; }

  VectorView<const T> firstSlots_;
  bool inPairs_;
};

}  // namespace norv
