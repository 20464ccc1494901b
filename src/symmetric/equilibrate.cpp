/*
 * Finds one scale factor per row of a symmetric matrix, aiming at a largest scaled magnitude of 1
 * in each row. Every sweep measures all rows with the factors of the sweep before, and only then
 * changes them, so the order of the entries does not matter.
 */
#include "symmetric/equilibrate.h"

#include "core/sparse_matrix.h"

#include <algorithm>
#include "core/attributes.h"

namespace norv {
namespace {

constexpr int kSweeps = 3;

// Calls visit(i, j, value) for the scalar entries of the triangle that the matrix declares.
template <Element T>
void ForEachTriangleElement(const NorvMatrix<T>& matrix, auto visit) {
  const NorvStructureFor<T>& s = matrix.structure;
  SpecialiseForOne(s.blockSize, [&](auto blockSize) {
    for (int column = 0; column < s.columnCount; ++column) {
      ForEachEntryOfColumn(s, column, [&](int64_t k, int row) {
        const auto block = BlockAt(matrix.values, k, blockSize);
        for (int c = 0; c < blockSize; ++c) {
          for (int r = 0; r < blockSize; ++r) {
            const int i = row * blockSize + r;
            const int j = column * blockSize + c;
            // A block on the diagonal spans both triangles: with size 2, block (1, 1) holds (2, 3)
            // and (3, 2), and just one of them is visited.
            if (IsInStoredTriangle(s.attributes, i, j)) visit(i, j, block(r, c));
          }
        }
      });
    }
  });
}

}  // namespace

template <Element T>
void SymmetricEquilibrate(std::span<Real<T>> scale, std::span<Real<T>> scratch,
                          const NorvMatrix<T>& matrix) {
  const std::span<Real<T>> largest = scratch.first(scale.size());
  std::ranges::fill(scale, 1);
  for (int sweep = 0; sweep < kSweeps; ++sweep) {
    std::ranges::fill(largest, 0);
    ForEachTriangleElement(matrix, [&](int i, int j, T value) {
      const Real<T> magnitude = std::abs(value) * scale[i] * scale[j];
      largest[i] = std::max(largest[i], magnitude);  // In this order, a NaN is passed over.
      largest[j] = std::max(largest[j], magnitude);
    });
    for (size_t i = 0; i < scale.size(); ++i) {
      // The root is taken because a factor applies to both row and column: a lone diagonal entry
      // 16 gives 1/4, and 16 * 1/4 * 1/4 = 1. A row without nonzeros keeps its factor.
      if (largest[i] > 0) scale[i] = Real<T>(scale[i] / std::sqrt(double{largest[i]}));
    }
  }
  std::ranges::replace(scale, std::numeric_limits<Real<T>>::infinity(), Real<T>(1));
}

#define NORV_INSTANTIATE(T, Suffix) \
  template void SymmetricEquilibrate(std::span<Real<T>>, std::span<Real<T>>, const NorvMatrix<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
