// QR works on a general pattern, one that lists every nonzero block and nothing else. The functions
// that make one are written so that the numeric phase can move the values along with the indices.
#pragma once

#include "core/allocation.h"
#include "core/carver.h"
#include "core/sparse_matrix.h"

#include <norv/symbolic.h>

#include <numeric>
#include "core/attributes.h"

namespace norv {

// A pattern and the block that holds its arrays. Tests false if that could not be allocated.
struct OwnedPattern {
  Allocation memory;
  NorvMatrixStructure pattern = {};

  explicit operator bool() const { return bool(memory); }
};

// The general pattern of a structure of any kind. Reports a failure.
OwnedPattern NormalisePattern(const NorvMatrixStructure& stored,
                              const NorvSymbolicFactorOptions& options);

// Memory for normalising a matrix of the given kind, which decides the words that report a failure.
Allocation AllocateToNormalise(NorvMatrixKind kind, CheckedSize bytes,
                               const NorvSymbolicFactorOptions& options);

// The most blocks that the general pattern of `stored` can have.
inline CheckedSize GeneralEntryBound(const NorvMatrixStructure& stored) {
  const CheckedSize entries = EntryCount(stored);
  if (stored.attributes.kind == NorvSymmetric) return entries * 2;
  return entries + (stored.attributes.kind == NorvKindUnitTriangular ? stored.columnCount : 0);
}

// The general pattern of an ordinary or a triangular structure, carved from `storage`. Each column
// keeps the first of its blocks in each valid row, in their order; a unit diagonal goes in front.
// Calls add(stored block, block of the result, whether that is diagonal) for repeated blocks too.
// `slotOfRow` is scratch, an entry for each block row.
NorvMatrixStructure SelectBlocks(const NorvMatrixStructure& stored, Carver& storage,
                                 std::span<int64_t> slotOfRow, auto add) {
  const NorvMatrixKind kind = stored.attributes.kind;
  const auto starts = storage.take<int64_t>(CheckedSize(stored.columnCount) + 1);
  const auto rows = storage.take<int32_t>(GeneralEntryBound(stored));
  std::ranges::fill(slotOfRow, -1);
  int64_t count = 0;
  const auto slotFor = [&](int i, int j) {
    if (slotOfRow[i] < starts[j]) {
      rows[count] = i;
      slotOfRow[i] = count++;
    }
    return slotOfRow[i];
  };
  for (int j = 0; j < stored.columnCount; ++j) {
    starts[j] = count;
    if (kind == NorvKindUnitTriangular) slotFor(j, j);
    ForEachEntryOfColumn(stored, j, [&](int64_t k, int i) {
      if (kind == NorvOrdinary || IsInStoredTriangle(stored.attributes, i, j))
        add(k, slotFor(i, j), i == j);
    });
  }
  starts.back() = count;
  return {stored.rowCount, stored.columnCount, starts.data(), rows.data(), {}, stored.blockSize};
}

// The transpose of a general pattern, with sorted columns, carved from `storage`. Calls
// move(block of the pattern, block of the result) for each.
NorvMatrixStructure TransposePattern(const NorvMatrixStructure& pattern, Carver& storage,
                                     auto move) {
  const auto starts = storage.takeFilled<int64_t>(CheckedSize(pattern.rowCount) + 1, 0);
  const auto columns = storage.take<int32_t>(EntryCount(pattern));
  for (const int i : std::span(pattern.rowIndexArray, columns.size())) {
    if (InRange(i, pattern.rowCount)) ++starts[i];
  }
  std::partial_sum(starts.begin(), starts.end(), starts.begin());

  // Filling each list from its end leaves its start behind.
  for (int j = pattern.columnCount - 1; j >= 0; --j) {
    for (int64_t k = pattern.columnPointers[j + 1] - 1; k >= pattern.columnPointers[j]; --k) {
      const int i = pattern.rowIndexArray[k];
      if (!InRange(i, pattern.rowCount)) continue;
      const int64_t slot = --starts[i];
      columns[slot] = j;
      move(k, slot);
    }
  }
  return {.rowCount = pattern.columnCount,
          .columnCount = pattern.rowCount,
          .columnPointers = starts.data(),
          .rowIndexArray = columns.data(),
          .blockSize = pattern.blockSize};
}

}  // namespace norv
