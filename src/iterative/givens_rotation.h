// The plane rotations with which the GMRES family keeps its Hessenberg matrix triangular.
#pragma once

#include "dense/element.h"

namespace norv {

// The unitary matrix [c s; -conj(s) c], with a real c.
template <Element T>
struct GivensRotation {
  Real<T> c;
  T s;

  // The rotation that takes (a, b) to (r, 0). Overwrites a with r.
  static GivensRotation Eliminating(T& a, Real<T> b) {
    const Real<T> modulus = std::abs(a);
    const Real<T> length = std::hypot(modulus, b);
    const T phase = modulus == 0 ? T(1) : a / modulus;
    a = phase * length;
    return {modulus / length, phase * (b / length)};
  }

  void apply(T& x, T& y) const {
    const T rotatedX = c * x + s * y;
    y = c * y - Conj(s) * x;
    x = rotatedX;
  }
};

}  // namespace norv
