// What the analysis of an unsymmetric pattern leaves for the LU factorization and its solves.
//
// Rows and columns are permuted to a block lower triangular form. An index into that order is a
// *position*; all indices and counts are in blocks of the matrix unless they say otherwise.
//
//     x                     leading singletons    pivots that need no front
//     c  F F F
//     c  F F F              diagonal blocks       each tiled by supernodes, one dense front apiece
//     c  c c c  F F
//     c  c c c  F F
//     c  c c c  c c  x      trailing singletons
//                           ignored rows and columns come last, and take no part
//
// The entries x and c lie in no front, and form the *coupling part*.
#pragma once

#include "core/handle.h"

#include <cstdint>
#include <span>

namespace norv {

// What a supernode takes of an earlier one's contribution block. The first two are bits.
enum class LUContributionKind : uint8_t { kRowSlice = 1, kColumnSlice = 2, kWholeBlock = 3 };

// One entry of an update list. Offsets index the source's lowerRows and upperColumns: earlier
// updates have taken what lies before them.
//
//   kRowSlice:     rows [rowStart, rowStart + extent) of the columns from columnStart on
//   kColumnSlice:  columns [columnStart, columnStart + extent) of the rows from rowStart on
//   kWholeBlock:   the rows from rowStart on of the columns from columnStart on
struct LUUpdate {
  int32_t source;
  LUContributionKind kind;
  int32_t rowStart;
  int32_t columnStart;
  int32_t extent;
};

// The indices begin, ..., end - 1 of a list that is stored compressed.
struct EntryRange {
  int64_t begin;
  int64_t end;
};

struct LUSymbolicRecord : SymbolicRecordHeader {
  uint32_t scalarDimension = 0;   // blockSize * min(rowCount, columnCount).
  int32_t blockDimension = 0;     // The side of the square part that is factored.
  int32_t maxBlockDimension = 0;  // max(rowCount, columnCount).

  // 1 for each ignored row or column of the stored pattern. Empty without an ignore list.
  std::span<uint8_t> rowIgnoreMask = {};
  std::span<uint8_t> columnIgnoreMask = {};
  int32_t ignoredRowCount = 0;
  int32_t ignoredColumnCount = 0;

  int32_t leadingSingletonCount = 0;
  int32_t trailingSingletonCount = 0;
  int32_t diagonalBlockCount = 0;
  std::span<int32_t> diagonalBlockStart = {};

  // By column position; the rows are those of the matrix, not positions. The list of a singleton
  // starts with its diagonal entry. An entry that the matrix repeats is listed once.
  std::span<int64_t> couplingColumnStart = {};
  std::span<int32_t> couplingRowIndex = {};

  std::span<int32_t> rowPosition = {};  // Old to new.
  std::span<int32_t> columnPosition = {};
  std::span<int32_t> rowOrder = {};  // New to old.
  std::span<int32_t> columnOrder = {};

  int32_t supernodeCount = 0;
  std::span<int32_t> supernodeStart = {};
  std::span<int64_t> lowerStart = {};
  std::span<int32_t> lowerRowIndex = {};
  std::span<int64_t> upperStart = {};
  std::span<int32_t> upperColumnIndex = {};

  // The contribution graph from which the update lists were made.
  std::span<int64_t> sourceListStart = {};
  std::span<int32_t> sourceSupernode = {};
  std::span<LUContributionKind> sourceKind = {};

  std::span<int64_t> updateListStart = {};
  std::span<int32_t> updateSource = {};
  std::span<LUContributionKind> updateKind = {};
  std::span<int32_t> updateRowStart = {};
  std::span<int32_t> updateColumnStart = {};
  std::span<int32_t> updateExtent = {};

  uint64_t lowerValueCount = 0;  // Scalars of all L parts, pivot blocks included.
  uint64_t upperValueCount = 0;

  // Threshold pivoting only. By position: wholeBlockConsumer of the supernode that holds it.
  std::span<int32_t> columnSupernode = {};

  // By row position inside a supernode: the row's entries right of that supernode's pivot block,
  // as column positions and as indices of stored blocks. Repeated entries are in storage order.
  std::span<int64_t> rowPatternStart = {};
  std::span<int32_t> rowPatternColumn = {};
  std::span<int64_t> rowPatternSource = {};

  // The positions between the singletons, which the supernodes tile.
  int middleBegin() const { return leadingSingletonCount; }
  int middleEnd() const { return blockDimension - trailingSingletonCount; }
  int middleCount() const { return middleEnd() - middleBegin(); }

  int width(int s) const { return supernodeStart[s + 1] - supernodeStart[s]; }

  // The positions of a front's rows below its pivot block and of its columns right of it, in the
  // order in which later supernodes take them, which is not ascending.
  std::span<int32_t> lowerRows(int s) const { return List(lowerRowIndex, lowerStart, s); }
  std::span<int32_t> upperColumns(int s) const { return List(upperColumnIndex, upperStart, s); }

  // The update list of s is update(e) for each e of this range, to be applied in that order.
  EntryRange updatesOf(int s) const { return {updateListStart[s], updateListStart[s + 1]}; }
  LUUpdate update(int64_t e) const {
    return {updateSource[e], updateKind[e], updateRowStart[e], updateColumnStart[e],
            updateExtent[e]};
  }

  // The supernode that inherits the delayed pivots of s, or supernodeCount if none does.
  int wholeBlockConsumer(int s) const { return columnSupernode[supernodeStart[s]]; }

  std::span<const int32_t> couplingRows(int position) const {
    return List(couplingRowIndex, couplingColumnStart, position);
  }
  int64_t couplingCount() const { return couplingColumnStart[blockDimension]; }

  EntryRange rowPatternOf(int position) const {
    return {rowPatternStart[position], rowPatternStart[position + 1]};
  }

 private:
  static std::span<int32_t> List(std::span<int32_t> items, std::span<int64_t> starts, int i) {
    return items.subspan(starts[i], starts[i + 1] - starts[i]);
  }
};

// A record with one reference and with those arrays, uninitialised, whose lengths follow from the
// shape in the handle. NULL after a reported failure.
LUSymbolicRecord* NewLUSymbolicRecord(const NorvOpaqueSymbolicFactorization& symbolic,
                                      const NorvSymbolicFactorOptions& options);

// Drops one reference; the last one frees the record and its arrays.
void ReleaseLUSymbolicRecord(const LUSymbolicRecord& record);

}  // namespace norv
