// Reading block compressed-column storage.
#pragma once

#include "dense/matrix_view.h"

#include <norv/matrix.h>

#include <cstdint>
#include <span>
#include <type_traits>

namespace norv {

struct Shape {
  int rows;
  int columns;

  Shape transposedIf(bool transpose) const { return transpose ? Shape{columns, rows} : *this; }
};

// The scalar shape of the stored arrays. Serves for patterns and for symbolic handles.
Shape StoredShape(const auto& s) {
  return {int(int64_t{s.rowCount} * s.blockSize), int(int64_t{s.columnCount} * s.blockSize)};
}

// The scalar shape of the matrix that the object stands for.
Shape LogicalShape(const auto& s) { return StoredShape(s).transposedIf(s.attributes.transposed); }

// The number of stored blocks.
template <typename Attributes>
int64_t EntryCount(const NorvBasicStructure<Attributes>& s) {
  return s.columnPointers[s.columnCount];
}

// The block rows stored in a block column.
template <typename Attributes>
std::span<const int32_t> RowsOf(const NorvBasicStructure<Attributes>& s, int column) {
  assert(0 <= column && column < s.columnCount);
  return {s.rowIndexArray + s.columnPointers[column],
          s.rowIndexArray + s.columnPointers[column + 1]};
}

// Whether 0 <= index < count, in one comparison. Stored rows that fail it are skipped everywhere.
inline bool InRange(int32_t index, int32_t count) { return uint32_t(index) < uint32_t(count); }

// Calls visit(entry, blockRow) for the stored blocks of a block column that lie inside the matrix.
template <typename Attributes>
void ForEachEntryOfColumn(const NorvBasicStructure<Attributes>& s, int column, auto visit) {
  for (int64_t k = s.columnPointers[column]; k < s.columnPointers[column + 1]; ++k) {
    if (InRange(s.rowIndexArray[k], s.rowCount)) visit(k, s.rowIndexArray[k]);
  }
}

// Block k of an array of square blocks.
template <typename T>
MatrixView<T> BlockAt(T* values, int64_t k, int blockSize) {
  return {values + k * blockSize * blockSize, blockSize, blockSize};
}

// Calls body(count) with the count as a compile-time constant when it is 1. A loop nest over block
// sizes or right-hand sides is written once, and its common case still loses the inner loops.
template <typename Body>
decltype(auto) SpecialiseForOne(int count, Body&& body) {
  return count == 1 ? body(std::integral_constant<int, 1>{}) : body(count);
}

}  // namespace norv
