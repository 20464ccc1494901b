// Permutation matrices, applied to the rows of right-hand sides.
#pragma once

#include "core/dense_operand.h"

#include <cstdint>
#include <span>

namespace norv {

// P gathers: block i of P x is block source[i] of x. Its transpose scatters.
struct RowPermutation {
  std::span<const int32_t> source = {};  // Empty for the identity, of any order.
  int blockSize = 1;
  bool transposed = false;

  int order() const { return int(source.size()) * blockSize; }
  RowPermutation transposedIf(bool flip) const { return {source, blockSize, transposed != flip}; }
  RowPermutation inverse() const { return transposedIf(true); }
};

inline constexpr RowPermutation kIdentity = {};

// X = P B, for operands that do not overlap.
template <Element T>
void PermuteRows(const RowPermutation& p, const DenseMatrix<T>& b, const DenseMatrix<T>& x) {
  if (p.source.empty()) return CopyDenseMatrix(b, x);
  const OperandView<T> from = b;
  const OperandView<T> to = x;
  assert(from.rows() == p.order() && to.rows() == p.order());
  SpecialiseForOne(p.blockSize, [&](auto side) {
    const auto forEachRow = [&](auto visit) {
      for (int j = 0; j < to.columns(); ++j) {
        for (int block = 0; block < std::ssize(p.source); ++block) {
          for (int r = 0; r < side; ++r) visit(block * side + r, p.source[block] * side + r, j);
        }
      }
    };
    if (p.transposed) {
      forEachRow([&](int i, int source, int j) { to(source, j) = from(i, j); });
    } else {
      forEachRow([&](int i, int source, int j) { to(i, j) = from(source, j); });
    }
  });
}

}  // namespace norv
