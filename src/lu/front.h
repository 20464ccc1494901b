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
// The supernode's block holds `lower`, `upper` and the two permutations, in that order, while the
// front is worked on. Once it is factored, the block keeps only the factors of the e pivots that it
// eliminated, and the k - e candidates that it delays travel on in the contribution block alone:
//
//              0     e     k             n
//            0 +-----+-----+-------------+       the block:  lower           m x e
//              |     | U12 |   upper^T   |                   upperInDelayed  e x (k - e)
//            e |     +-----+-------------+                   upper           (n - k) x e
//              |lower|   passed on, with |                   permutations
//              |     |  the contribution |
//            m +-----+-------------------+
//
// An *index* is a scalar position in the order of the analysis; a *place* is a row or column of one
// front.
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
//
// While the front is worked on, `lower` has a column for each candidate. Once it is factored, it
// has one for each pivot, and the rows of U in the delayed columns have a place of their own.
template <Element T>
struct LUFront : RowsAndColumns<LUFrontAxis> {
  int supernode;
  int pivotCount;
  int inheritedDelayed;
  int eliminatedCount;

  MatrixView<T> lower = {};           // m x k, or m x e once factored.
  MatrixView<T> upperInDelayed = {};  // Empty, or e x (k - e) once factored.
  MatrixView<T> upper = {};           // (n - k) x lower's columns: transposed, never conjugated.
  MatrixView<T> contribution = {};  // (m - k) x (n - k). It lasts only until it has been passed on.

  int rowCount() const { return rows.size(); }
  int columnCount() const { return columns.size(); }
  int delayedCount() const { return pivotCount - eliminatedCount; }
  bool hasExtraIndices() const { return rows.extraCount + columns.extraCount > 0; }
  bool hasContribution() const { return rowCount() > pivotCount && columnCount() > pivotCount; }

  std::span<const int32_t> delayedIndices(LUAxis axis) const {
    return (*this)[axis].permutation.subspan(eliminatedCount, delayedCount());
  }

  // Once factored, only for elements of L and U.
  T& operator()(int i, int j) const {
    if (j < lower.columns()) return lower(i, j);
    if (j < pivotCount) return upperInDelayed(i, j - lower.columns());
    if (i < pivotCount) return upper(j - pivotCount, i);
    return contribution(i - pivotCount, j - pivotCount);
  }
};

}  // namespace norv
