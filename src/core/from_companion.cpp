// Copies a matrix of the companion library. Its lines, columns or rows alike, become our stored
// columns; a matrix stored by rows is then marked transposed, so no data has to move sideways.

#include "core/allocation.h"
#include "core/carver.h"
#include "core/error_frame.h"
#include "core/sparse_matrix.h"
#include "dense/element.h"

#include <norv/conversion.h>
#include <norv/unchecked/matrix.h>

#include <algorithm>
#include <utility>

using namespace norv;

namespace {

// Upper and lower give the same kind here; AttributesOf works out the triangle. A property not
// listed counts as ordinary.
NorvMatrixKind KindOf(int32_t property) {
  if (property == NORV_UPPER_TRIANGULAR || property == NORV_LOWER_TRIANGULAR)
    return NorvKindTriangular;
  if (property == NORV_UPPER_SYMMETRIC || property == NORV_LOWER_SYMMETRIC) return NorvSymmetric;
  return NorvOrdinary;
}

template <Element T>
NorvAttributesFor<T> AttributesOf(int32_t property, bool byRows) {
  const NorvMatrixKind kind = KindOf(property);
  // For a lower triangular matrix stored by rows, `lower` and `byRows` are both true, so
  // lowerTriangle becomes false: the stored array is an upper triangle.
  const bool lower = property == NORV_LOWER_TRIANGULAR || property == NORV_LOWER_SYMMETRIC;
  // The upper triangle of a matrix is the lower triangle of its stored transpose.
  return {.transposed = byRows,
          .lowerTriangle = kind != NorvOrdinary && lower != byRows,
          .kind = kind,
          .allocatedByLibrary = true};
}

// One block: column pointers, values and row indices, back to back.
template <Element T>
NorvMatrix<T> AllocateMatrix(Shape shape, int64_t entries) {
  // With 3 columns and 5 doubles this asks for 4 * 8 + 5 * 12 = 92 bytes. An overflow anywhere in
  // the sum ends as a size that cannot be allocated, and so in the Stop below.
  const CheckedSize pointerCount = CheckedSize(shape.columns) + 1;
  Allocation block(pointerCount * sizeof(int64_t) +
                   CheckedSize(entries) * (sizeof(T) + sizeof(int32_t)));
  if (!block) Stop("Failed to allocate storage for result.\n");
  Carver carve(block.detach(), block.size());
  // The pointers come first because NorvCleanup frees the whole block through columnPointers.
  const auto pointers = carve.take<int64_t>(pointerCount);
  const auto values = carve.take<T>(entries);
  const auto rows = carve.take<int32_t>(entries, alignof(int32_t));
  return {{shape.rows, shape.columns, pointers.data(), rows.data()}, values.data()};
}

// The extra last start is the number of entries. The starts are copied unchanged, as offsets from
// zero.
template <Element T>
NorvMatrix<T> CopyCompressed(Shape shape, const norv_storage_record<T>& storage) {
  const int64_t entries = storage.startArray[shape.columns];
  const NorvMatrix<T> A = AllocateMatrix<T>(shape, entries);
  std::copy_n(storage.startArray, int64_t{shape.columns} + 1, A.structure.columnPointers);
  std::copy_n(storage.valueArray, entries, A.values);
  // Narrowing keeps the value of a valid index, since CheckedCount has made sure that the row
  // count fits.
  std::transform(storage.indexArray, storage.indexArray + entries, A.structure.rowIndexArray,
                 [](int64_t index) { return int32_t(index); });
  return A;
}

// Counts first, so that the block has the exact size, then fills it. Both passes must use the same
// test for zero, or the second could write past the end. The stored columns (1, 0) and (0, 3) give
// pointers 0, 1, 2 and rows 0, 1.
template <Element T>
NorvMatrix<T> CompressDense(MatrixView<T> dense) {
  const int64_t size = int64_t{dense.rows()} * dense.columns();
  // Counting over one run requires that the lines lie back to back, with no padding.
  const int64_t zeros = std::count(dense.data(), dense.data() + size, T(0));
  const NorvMatrix<T> A = AllocateMatrix<T>({dense.rows(), dense.columns()}, size - zeros);
  int64_t next = 0;
  for (int j = 0; j < dense.columns(); ++j) {
    // Set even when the column turns out empty; its pointer then equals the next one.
    A.structure.columnPointers[j] = next;
    for (int i = 0; i < dense.rows(); ++i) {
      if (dense(i, j) == T(0)) continue;
      A.structure.rowIndexArray[next] = i;
      A.values[next++] = dense(i, j);
    }
  }
  A.structure.columnPointers[dense.columns()] = next;
  return A;
}

int CheckedCount(const char* name, int64_t count) {
  if (count >= 0 && std::in_range<int32_t>(count)) return int(count);
  Stop("Number of %s (%lld) is too large to represent as `int`.\n", name,
       static_cast<long long>(count));
}

}  // namespace

template <typename T>
NorvMatrix<T> NorvConvertFromOpaque(norv_matrix<T>* matrix) {
  // Must come before the storage record is read, because the copy is made from that record alone.
  if (matrix->pendingUpdates != 0 && norv_commit(matrix) != 0) {
    Stop("Failed to commit pending updates to norv_matrix\n");
  }
  const norv_storage_record<T>* storage = matrix->storageRecord;
  if (!storage) Stop("Matrix to be converted (%p) is empty.\n", static_cast<void*>(matrix));
  const int32_t scheme = storage->schemeCode;
  const bool compressed = scheme == NORV_COMPRESSED_COLUMNS || scheme == NORV_COMPRESSED_ROWS;
  if (!compressed && scheme != NORV_DENSE_COLUMNS && scheme != NORV_DENSE_ROWS) {
    Stop("Unexpected matrix storage scheme %d.\n", scheme);
  }
  const bool byRows = scheme == NORV_COMPRESSED_ROWS || scheme == NORV_DENSE_ROWS;
  // A 3x5 matrix stored by rows becomes 5x3 here: each of the 3 stored columns is one row of the
  // matrix.
  const Shape stored =
      Shape{CheckedCount("rows", matrix->rows), CheckedCount("columns", matrix->columns)}
          .transposedIf(byRows);

  NorvMatrix<T> A =
      compressed ? CopyCompressed(stored, *storage)
                 : CompressDense(MatrixView<T>(storage->valueArray, stored.rows, stored.columns));
  // Neither way of copying sets the attributes, so this serves both. It also sets the flag that
  // NorvCleanup demands.
  A.structure.attributes = AttributesOf<T>(matrix->propertyCode, byRows);
  return A;
}

#define NORV_INSTANTIATE(T, Suffix)                                       \
  template NorvMatrix<T> NorvConvertFromOpaque(norv_matrix<T>*);          \
  NorvMatrix<T> _NorvConvertFromOpaque_##Suffix(norv_matrix<T>* matrix) { \
    return NorvConvertFromOpaque(matrix);                                 \
  }
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)
