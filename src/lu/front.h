// The dense front of a supernode: m rows and n columns, of which the first k are pivot candidates.
//
//              0         k               n
//            0 +---------+---------------+       Along either axis a front has
//              |         |    upper^T    |         its supernode's own pivots,
//            k |  lower  +---------------+         those it inherits because a child delayed them,
//              |         | contribution  |         its structure, known from the analysis,
//            m +---------+---------------+         and extra indices: delayed pivots passing by.
//
// A pivot that a front delays moves to the front that takes the whole contribution block. It thus
// comes after the fronts between the two, and those that it touches gain a row or a column.
//
// The supernode's block holds `lower`, `upper` and the two permutations, in that order. An *index*
// is a scalar position in the order of the analysis; a *place* is a row or column of one front.
#pragma once

#include "core/sparse_matrix.h"
#include "dense/element.h"
#include "dense/matrix_view.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace norv {

enum class LUAxis { kRows, kColumns };
inline constexpr LUAxis kLUAxes[] = {LUAxis::kRows, LUAxis::kColumns};

constexpr LUAxis Other(LUAxis axis) {
  return axis == LUAxis::kRows ? LUAxis::kColumns : LUAxis::kRows;
}

// Nearly all that holds for the rows of a front holds for its columns too.
template <typename X>
struct RowsAndColumns {
  X rows;
  X columns;

  X& operator[](LUAxis axis) { return axis == LUAxis::kRows ? rows : columns; }
  const X& operator[](LUAxis axis) const { return axis == LUAxis::kRows ? rows : columns; }
};

// The indices that the rows, or the columns, of a front stand for.
struct LUFrontAxis {
  int firstOwnPivot;
  int pivotCount;
  int blockSize;
  int extraCount;
  std::span<const int32_t> structure;  // Block positions.

  // The candidates in the order of their elimination, then the extra indices in ascending order.
  // Empty without pivoting.
  std::span<int32_t> permutation = {};

  int firstExtra() const { return pivotCount + int(structure.size()) * blockSize; }
  int size() const { return firstExtra() + extraCount; }
  int candidate(int i) const { return permutation.empty() ? firstOwnPivot + i : permutation[i]; }
  std::span<int32_t> extraIndices() const { return permutation.last(extraCount); }

  // Calls visit(place, index) for the places from begin to end - 1.
  void forEach(int begin, int end, auto visit) const {
    int i = begin;
    for (const int stop = std::min(end, pivotCount); i < stop; ++i) visit(i, candidate(i));
    SpecialiseForOne(blockSize, [&](auto side) {
      for (const int stop = std::min(end, firstExtra()); i < stop; ++i)
        visit(i, structure[(i - pivotCount) / side] * side + (i - pivotCount) % side);
    });
    for (; i < end; ++i) visit(i, extraIndices()[i - firstExtra()]);
  }
};

// Once e pivots are eliminated, the first e columns of `lower` hold L below the diagonal, and the
// first e rows of the front hold U. The candidates from e on are delayed, and are up to date.
template <Element T>
struct LUFront : RowsAndColumns<LUFrontAxis> {
  int supernode;
  int pivotCount;
  int inheritedDelayed;
  int eliminatedCount;

  MatrixView<T> lower = {};         // m x k.
  MatrixView<T> upper = {};         // (n - k) x k: transposed, and never conjugated.
  MatrixView<T> contribution = {};  // (m - k) x (n - k). It lasts only until it has been passed on.

  int rowCount() const { return rows.size(); }
  int columnCount() const { return columns.size(); }
  int delayedCount() const { return pivotCount - eliminatedCount; }
  bool hasExtraIndices() const { return rows.extraCount + columns.extraCount > 0; }
  bool hasContribution() const { return rowCount() > pivotCount && columnCount() > pivotCount; }

  std::span<const int32_t> delayedIndices(LUAxis axis) const {
    return (*this)[axis].permutation.subspan(eliminatedCount, delayedCount());
  }

  T& operator()(int i, int j) const {
    if (j < pivotCount) return lower(i, j);
    if (i < pivotCount) return upper(j - pivotCount, i);
    return contribution(i - pivotCount, j - pivotCount);
  }
};

}  // namespace norv
