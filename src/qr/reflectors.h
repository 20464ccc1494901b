// The Householder reflectors of a front, in the layout of LAPACK's LQ factorization.
//
// Reflector j is H_j = I - tau[j] s^H s. The row vector s is 1 in column j, is stored in row j of
// `vectors` from there up to column staircase[j] - 1, and is zero elsewhere. The front's Q is
// H_0 H_1 H_2 ...
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include "core/index_range.h"

namespace norv {

template <Element T>
struct Reflectors {
  MatrixView<const T> vectors;
  std::span<const T> tau;
  std::span<const int32_t> staircase;
};

enum class QProduct { kQ, kQAdjoint };

// Calls apply(group) for each `width` reflectors of the range, in the order that they act on C.
void ForEachGroup(IndexRange range, int width, QProduct product, auto apply) {
  const int groups = (range.size() + width - 1) / width;
  for (int k = 0; k < groups; ++k) {
    const int first = range.begin + width * (product == QProduct::kQ ? k : groups - 1 - k);
    apply(IndexRange{first, std::min(first + width, range.end)});
  }
}

// The most reflectors that are applied as one block.
inline constexpr int kReflectorBlock = 32;

// C = C Q or C = C Q^H, where Q is the product of the reflectors in the range, which are only read.
// C has a column for each column of the vectors. Blocks of reflectors are used as far as `work` has
// room: each reflector of a block needs an element for each row of C.
template <Element T>
void ApplyReflectorsFromRight(const Reflectors<T>& reflectors, IndexRange range, QProduct product,
                              MatrixView<T> c, std::span<T> work);

}  // namespace norv
