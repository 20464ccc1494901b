// What the analysis leaves for the multifrontal Householder QR factorization.
//
// The factored matrix F is always tall: it is the stored matrix or its adjoint. Its columns are
// grouped into fronts, numbered in a postorder of their tree. A front is a dense matrix that
// gathers the rows of F that begin in its pivot columns, and the rows that its children pass up:
//
//       pivots                                pivots
//     +-------+-------+                     +-------+-------+
//     | x x x | x x x |                     | r r r | r r r |  rows of R
//     | x x x | x x x |                     |   r r | r r r |
//     |   x x | x x x |       becomes       |     r | r r r |
//     |     x | x x x |                     +-------+-------+
//     |       | x x x |                     |       | c c c |  the contribution block, which goes
//     |       |     x |                     |       |   c c |  to the parent
//     +-------+-------+                     |       |     c |
//                                           +-------+-------+
//
// The rows are sorted by their first column, so the zeros on the left form a staircase. Everything
// here counts scalars. Ignored columns take the last positions and lie in no front.
#pragma once

#include "core/handle.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>

namespace norv {

struct QRSymbolicRecord : SymbolicRecordHeader {
  bool storedColumnsAreRows = false;  // F is the adjoint of the stored matrix.
  bool needsCleanup = false;          // An ordinary pattern had repeated or out-of-range rows.
  int32_t factoredRowCount = 0;       // Of F, without the ignored ones.
  int32_t factoredColumnCount = 0;

  // In one allocation with the record; one entry for each column of F, ignored or not.
  int32_t* columnOrder = nullptr;       // The column at each position.
  uint8_t* columnIgnoreMask = nullptr;  // NULL without an ignore list.

  // In a second allocation, which begins at frontPivotStart. QRFront reads them.
  int32_t frontCount = 0;
  int32_t* frontPivotStart = nullptr;   // Positions.
  int64_t* frontColumnStart = nullptr;  // Offsets into frontColumn and staircase.
  int32_t* frontColumn = nullptr;
  int32_t* staircase = nullptr;
  int64_t* frontRowStart = nullptr;    // Offsets into frontRowSource.
  uint64_t* frontRowSource = nullptr;  // Encoded RowSources.
  uint64_t rowSourceBase = 0;          // The rows of F, ignored or not.
  int32_t* childStart = nullptr;       // Offsets into children.
  int32_t* children = nullptr;

  CheckedSize frontStorageCount;  // The elements of all fronts.
  CheckedSize rStorageCount;      // At least those of their rows of R.
  uint64_t maxFrontSize = 0;
  int32_t maxFrontRows = 0;
  int32_t maxFrontColumns = 0;

  // The most elements, and the most rows, of contribution blocks that wait for a parent at a time.
  uint64_t contributionStackSize = 0;
  uint64_t maxStackedContributionRows = 0;
};

// Householder QR does; CholeskyAtA keeps only R.
inline bool KeepsQ(const NorvOpaqueSymbolicFactorization& symbolic) {
  return symbolic.factorizationType == NorvFactorizationHouseholderQR;
}

// The scalar columns of F, ignored or not.
inline int FactoredColumnsOf(const NorvOpaqueSymbolicFactorization& symbolic) {
  const bool fromRows = RecordOf<QRSymbolicRecord>(symbolic).storedColumnsAreRows;
  return (fromRows ? symbolic.rowCount : symbolic.columnCount) * symbolic.blockSize;
}

// Where a row of a front comes from: a row of F, or one of a child's contribution block.
struct RowSource {
  static constexpr int kMatrix = -1;

  int child;
  int row;

  bool isMatrixRow() const { return child == kMatrix; }

  uint64_t encode(uint64_t base) const { return base * (child + 1) + row; }
  static RowSource Decode(uint64_t code, uint64_t base) {
    if (code < base) return {kMatrix, int(code)};
    return {int(code / base) - 1, int(code % base)};
  }
};

// The geometry of one front. It has no fewer rows than pivots.
class QRFront {
 public:
  QRFront(const QRSymbolicRecord& record, int f) : record_(record), f_(f) {
    assert(0 <= f && f < record.frontCount);
  }

  int rows() const { return lengthIn(record_.frontRowStart); }
  int columns() const { return lengthIn(record_.frontColumnStart); }
  int pivots() const { return lengthIn(record_.frontPivotStart); }
  int reflectorCount() const { return std::min(rows(), columns()); }
  int contributionRows() const { return reflectorCount() - pivots(); }
  int contributionColumns() const { return columns() - pivots(); }
  int64_t contributionSize() const { return int64_t{contributionRows()} * contributionColumns(); }

  // Its columns of F by position, which puts the pivots first.
  std::span<const int32_t> matrixColumns() const { return perColumn(record_.frontColumn); }
  std::span<const int32_t> pivotColumns() const { return matrixColumns().first(pivots()); }
  std::span<const int32_t> passedColumns() const { return matrixColumns().subspan(pivots()); }

  // For each column, the number of rows that begin in it or before it.
  std::span<const int32_t> staircase() const { return perColumn(record_.staircase); }

  RowSource source(int row) const {
    assert(0 <= row && row < rows());
    return RowSource::Decode(record_.frontRowSource[record_.frontRowStart[f_] + row],
                             record_.rowSourceBase);
  }

  // In increasing order.
  std::span<const int32_t> children() const {
    return {record_.children + record_.childStart[f_], size_t(lengthIn(record_.childStart))};
  }

  // This front's part of an array that has an entry for each column of each front.
  template <typename T>
  std::span<T> perColumn(T* entries) const {
    return {entries + record_.frontColumnStart[f_], size_t(columns())};
  }

 private:
  int lengthIn(const auto* starts) const { return int(starts[f_ + 1] - starts[f_]); }

  const QRSymbolicRecord& record_;
  int f_;
};

}  // namespace norv
