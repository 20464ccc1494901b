// Substitution with a narrow supernode and one right-hand side.
//
// Most supernodes of a sparse factor hold a few dozen entries: too few to repay gathering their
// rows and calling the dense routines. Here a strip of up to kStripWidth columns keeps its unknowns
// in registers, and reaches each of the other rows once, where it lies.
#pragma once

#include "dense/unrolling.h"
#include "symmetric/supernode_view.h"

namespace norv {

inline constexpr int kStripWidth = 8;

// x = L^-1 x, for the node's columns of L.
template <Element T>
void SubstituteForward(const SupernodeView<T>& node, CBLAS_DIAG diagonal, VectorView<T> x) {
  const std::span<const int32_t> pivots = node.pivotIndices();
  node.forEachFactorGroup(false, [&](int first, MatrixView<const T> group) {
    for (int k = 0; k < group.columns(); k += kStripWidth) {
      dense::WithConstantWidth<kStripWidth>(
          std::min(kStripWidth, group.columns() - k), [&](auto width) {
            // Row r of the node is row r - first of the group.
            const MatrixView<const T> l = group.columnBlock(k, width);
            const int top = first + k;
            T known[width];
            const auto knownPart = [&](int r, int count) {
              T sum = 0;
              dense::UnrolledUpTo<width>(count, [&](int j) { sum += l(r - first, j) * known[j]; });
              return sum;
            };
            dense::Unrolled<width>([&](int j) {
              known[j] = x[pivots[top + j]] - knownPart(top + j, j);
              if (diagonal == CblasNonUnit) known[j] *= 1 / std::real(l(top + j - first, j));
              x[pivots[top + j]] = known[j];
            });
            node.forEachRow(top + width, node.rows(),
                            [&](int r, int i) { x[i] -= knownPart(r, width); });
          });
    }
  });
}

// x = L^-H x, likewise.
template <Element T>
void SubstituteBackward(const SupernodeView<T>& node, CBLAS_DIAG diagonal, VectorView<T> x) {
  const std::span<const int32_t> pivots = node.pivotIndices();
  node.forEachFactorGroup(true, [&](int first, MatrixView<const T> group) {
    for (int end = group.columns(); end > 0; end -= kStripWidth) {
      dense::WithConstantWidth<kStripWidth>(std::min(kStripWidth, end), [&](auto width) {
        const int k = end - width;
        const MatrixView<const T> l = group.columnBlock(k, width);
        const int top = first + k;
        T unknown[width];
        const auto subtractRow = [&](int r, int count, T known) {
          dense::UnrolledUpTo<width>(count,
                                     [&](int j) { unknown[j] -= Conj(l(r - first, j)) * known; });
        };
        dense::Unrolled<width>([&](int j) { unknown[j] = x[pivots[top + j]]; });
        node.forEachRow(first + end, node.rows(),
                        [&](int r, int i) { subtractRow(r, width, x[i]); });
        dense::Unrolled<width>([&](int fromLast) {
          const int j = width - 1 - fromLast;
          if (diagonal == CblasNonUnit) unknown[j] *= 1 / std::real(l(top + j - first, j));
          x[pivots[top + j]] = unknown[j];
          subtractRow(top + j, j, unknown[j]);
        });
      });
    }
  });
}

}  // namespace norv
