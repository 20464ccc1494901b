// The signs of the pivots. By Sylvester's law of inertia they are those of the eigenvalues.
#pragma once

#include "symmetric/ldlt/block_diagonal.h"

#include <cstdint>

namespace norv {

struct Inertia {
  void operator+=(const Inertia& other) {
    positive += other.positive;
    zero += other.zero;
    negative += other.negative;
  }

  int32_t positive = 0;
  int32_t zero = 0;
  int32_t negative = 0;
};

template <Element T>
Inertia CountPivotSigns(const BlockDiagonal<T>& d) {
  Inertia inertia;
  d.forEachPivot(
      [&](int, Real<T> pivot) {
        if (pivot == kZeroPivot<T>) {
          ++inertia.zero;
        } else {
          ++(pivot > 0 ? inertia.positive : inertia.negative);
        }
      },
      [&](int, const Pivot2x2<T>& pivot) {
        if (pivot.isDefinite()) {
          (pivot.d11 > 0 ? inertia.positive : inertia.negative) += 2;
        } else {
          ++inertia.positive;
          ++inertia.negative;
        }
      });
  return inertia;
}

}  // namespace norv
