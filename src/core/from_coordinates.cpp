// From a list of entries to compressed columns: count the entries of each column, deal them out,
// and sum the repeats in place. Nothing is sorted.

#include "core/allocation.h"
#include "core/attributes.h"
#include "core/carver.h"
#include "core/error_frame.h"
#include "core/sparse_matrix.h"
#include "dense/element.h"

#include <norv/conversion.h>
#include <norv/unchecked/matrix.h>

#include <numeric>
#include <optional>

using namespace norv;

namespace {

// The arguments of a conversion; the arrays are only borrowed. Rows and columns count blocks, and
// `values` holds blockSize * blockSize elements for each entry.
template <Element T>
struct EntryList {
  int32_t rowCount;
  int32_t columnCount;
  int64_t count;
  uint8_t blockSize;
  NorvAttributes_t attributes;
  const int32_t* rows;
  const int32_t* columns;
  const T* values;

  // Room for every given entry, though some may be dropped or merged later. The constant has to
  // cover the one extra column pointer and the gaps that 16-byte alignment leaves between the
  // arrays. For 3 columns and 5 single floats the sum is 40 + 24 + 36 = 100 bytes; the arrays
  // start at 0, 32 and 64 and end at 84.
  CheckedSize storageBytes() const {
    return CheckedSize(sizeof(T) * blockSize * blockSize + 4) * count +
           CheckedSize(columnCount) * 8 + 36;
  }
};

// What the workspace holds for a row, unless it is the row's offset in the column being merged.
constexpr int32_t kNoDiagonalYet = -2;
// Both markers are negative, so SumRepeatedEntries can tell either from an offset by its sign and
// needs no refill after the dealing.
constexpr int32_t kAbsent = -1;

// `mirrored` says that the entry changes sides of the diagonal, so its block has to be transposed
// as well.
struct Placement {
  int32_t row;
  int32_t column;
  bool mirrored;
};

// Where an entry is stored, if it is kept.
template <typename Structure>
std::optional<Placement> Place(const Structure& s, int32_t row, int32_t column) {
  // Entries outside the matrix are dropped without a report.
  if (!InRange(row, s.rowCount) || !InRange(column, s.columnCount)) return std::nullopt;
  const NorvMatrixKind kind = s.attributes.kind;
  // On the unused side, a triangular matrix loses the entry and a symmetric one moves it. With the
  // lower triangle stored, (1, 3) goes to (3, 1), where it is later added to any entry given there
  // directly.
  if (!IsInStoredTriangle(s.attributes, row, column)) {
    if (kind == NorvKindTriangular || kind == NorvKindUnitTriangular) return std::nullopt;
    if (kind == NorvSymmetric) return Placement{column, row, true};
  }
  // A unit diagonal is implied, so single elements on it are not stored. Larger diagonal blocks
  // stay, because they also hold elements off the diagonal; TidyDiagonalBlock sets their ones.
  if (kind == NorvKindUnitTriangular && s.blockSize == 1 && row == column) return std::nullopt;
  return Placement{row, column, false};
}

// Clears the unused side of a diagonal block, folding it into the used one if the matrix is
// symmetric. Only the first copy of a block gets the unit diagonal, so that their sum has it too.
template <Element T>
void TidyDiagonalBlock(MatrixView<T> block, NorvAttributesFor<T> attributes, bool firstCopy) {
  // The second test relies on the order of the enumerators: kinds beyond NorvSymmetric keep their
  // blocks as given.
  if (attributes.kind == NorvOrdinary || attributes.kind > NorvSymmetric) return;
  for (int j = 0; j < block.columns(); ++j) {
    for (int i = 0; i < block.rows(); ++i) {
      if (IsInStoredTriangle(attributes, i, j)) continue;
      // With the lower triangle used, a block with rows (1, 2) and (3, 4) ends as (1, 0) and (5,
      // 4). Single entries at these places would be summed the same way.
      if (attributes.kind == NorvSymmetric) block(j, i) += block(i, j);
      block(i, j) = 0;
    }
    if (attributes.kind == NorvKindUnitTriangular) block(j, j) = firstCopy ? 1 : 0;
  }
}

// Needs column pointers that are all zero on entry. Place is asked twice for each entry and must
// answer alike, since the first pass reserves the slots that the second one fills. Within a
// column, entries keep the order in which they were given.
template <Element T>
void DealIntoColumns(const EntryList<T>& entries, const NorvMatrix<T>& A,
                     std::span<int32_t> marks) {
  const NorvStructureFor<T>& s = A.structure;
  // Skips the first pointer, which stays zero. With 2, 0 and 1 entries in three columns, the
  // pointers read 0, 2, 0, 1 after counting, 0, 0, 2, 2 after the scan, and 0, 2, 2, 3 after
  // dealing.
  const std::span<int64_t> cursor(s.columnPointers + 1, size_t(s.columnCount));
  for (int64_t k = 0; k < entries.count; ++k) {
    if (const auto place = Place(s, entries.rows[k], entries.columns[k])) ++cursor[place->column];
  }
  // Each cursor moves from the start of its column to the end, where it is the next one's pointer.
  std::exclusive_scan(cursor.begin(), cursor.end(), cursor.begin(), int64_t{0});

  for (int64_t k = 0; k < entries.count; ++k) {
    const auto place = Place(s, entries.rows[k], entries.columns[k]);
    if (!place) continue;
    const int64_t p = cursor[place->column]++;
    s.rowIndexArray[p] = place->row;
    const MatrixView<const T> given = BlockAt(entries.values, k, s.blockSize);
    const MatrixView<T> stored = BlockAt(A.values, p, s.blockSize);
    for (int j = 0; j < s.blockSize; ++j) {
      for (int i = 0; i < s.blockSize; ++i)
        stored(i, j) = place->mirrored ? given(j, i) : given(i, j);
    }
    // The exchange yields kNoDiagonalYet just once for each row, which is how the first copy of a
    // diagonal block is recognised.
    if (place->row == place->column) {
      TidyDiagonalBlock(stored, s.attributes,
                        std::exchange(marks[place->row], kAbsent) == kNoDiagonalYet);
    }
  }
}

// Compacts the columns towards the front. `write` never passes `read`, so no entry is overwritten
// before it has been read. If a column holds rows 2, 0, 2 with values 1, 5, 4, it becomes rows 2,
// 0 with values 5, 5: order of first appearance, not sorted. Sums that come to zero stay stored.
template <Element T>
void SumRepeatedEntries(const NorvMatrix<T>& A, std::span<int32_t> offsetOfRow) {
  const NorvStructureFor<T>& s = A.structure;
  const int64_t area = s.blockSize * s.blockSize;
  int64_t read = 0;
  int64_t write = 0;
  for (int c = 0; c < s.columnCount; ++c) {
    const int64_t start = write;
    // columnPointers[c + 1] is still the old end of the column here; it is replaced only after the
    // loop. `read` carries on from there into the next column.
    for (; read < s.columnPointers[c + 1]; ++read) {
      const int32_t row = s.rowIndexArray[read];
      const T* block = A.values + read * area;
      if (offsetOfRow[row] >= 0) {
        T* sum = A.values + (start + offsetOfRow[row]) * area;
        for (int64_t e = 0; e < area; ++e) sum[e] += block[e];
        continue;
      }
      // Relative to the column's start, the offset is less than the number of rows, so it fits 32
      // bits where a position in the whole matrix might not.
      offsetOfRow[row] = int32_t(write - start);
      s.rowIndexArray[write] = row;
      if (write != read) std::copy_n(block, area, A.values + write * area);
      ++write;
    }
    s.columnPointers[c + 1] = write;
    // Only the rows just seen are reset, which saves a sweep over the whole workspace for each
    // column. It has to follow the pointer update, so that RowsOf covers the compacted column.
    for (const int32_t row : RowsOf(s, c)) offsetOfRow[row] = kAbsent;
  }
}

// The result points into `storage`. `workspace` must hold one int32_t for each row and is of no
// use afterwards.
template <Element T>
NorvMatrix<T> Convert(const EntryList<T>& entries, void* storage, void* workspace) {
  // The formula assumes aligned storage; a caller whose storage is not has left room for the shift.
  Carver carve(storage, entries.storageBytes().value() + 15);
  const auto pointers = carve.take<int64_t>(CheckedSize(entries.columnCount) + 1, 16);
  const auto values =
      carve.take<T>(CheckedSize(entries.count) * entries.blockSize * entries.blockSize, 16);
  const auto rows = carve.take<int32_t>(entries.count, 16);
  const NorvMatrix<T> A = {
      {entries.rowCount, entries.columnCount, pointers.data(), rows.data(),
       std::bit_cast<NorvAttributesFor<T>>(entries.attributes), entries.blockSize},
      values.data()};
  // The counting in DealIntoColumns starts from these zeros. For an empty list they are already
  // the finished pointers, and the workspace is not touched.
  std::ranges::fill(pointers, 0);
  if (entries.count == 0) return A;

  const std::span<int32_t> marks(static_cast<int32_t*>(workspace), size_t(entries.rowCount));
  std::ranges::fill(marks, kNoDiagonalYet);
  DealIntoColumns(entries, A, marks);
  SumRepeatedEntries(A, marks);
  return A;
}

void CheckCounts(int32_t rowCount, int32_t columnCount, int64_t blockCount,
                 NorvAttributes_t attributes) {
  if (rowCount < 0) Stop("rowCount (%d) must be non-negative.\n", rowCount);
  if (columnCount < 0) Stop("columnCount (%d) must be non-negative.\n", columnCount);
  if (blockCount < 0) Stop("blockCount (%ld) must be non-negative.\n", blockCount);
  // The ErrorFrame has no handler, so a refusal stops the process and the result need not be
  // tested.
  CheckKind(
      NorvMatrixStructure{
          .rowCount = rowCount, .columnCount = columnCount, .attributes = attributes},
      ErrorFrame());
}

}  // namespace

// Both buffers remain the caller's, and the storage must outlive the returned matrix.
template <typename T>
NorvMatrix<T> NorvConvertFromCoordinate(int32_t rowCount, int32_t columnCount, int64_t blockCount,
                                        uint8_t blockSize, NorvAttributes_t attributes,
                                        const int32_t* entryRows, const int32_t* entryColumns,
                                        const T* entryValues, void* storage, void* workspace) {
  CheckCounts(rowCount, columnCount, blockCount, attributes);
  return Convert<T>({rowCount, columnCount, blockCount, blockSize, attributes, entryRows,
                     entryColumns, entryValues},
                    storage, workspace);
}

template <typename T>
NorvMatrix<T> NorvConvertFromCoordinate(int32_t rowCount, int32_t columnCount, int64_t blockCount,
                                        uint8_t blockSize, NorvAttributes_t attributes,
                                        const int32_t* entryRows, const int32_t* entryColumns,
                                        const T* entryValues) {
  CheckCounts(rowCount, columnCount, blockCount, attributes);
  // Has to be set before the attributes are copied into `entries`, from which the result takes
  // them.
  attributes.allocatedByLibrary = true;
  const EntryList<T> entries = {rowCount,   columnCount, blockCount,   blockSize,
                                attributes, entryRows,   entryColumns, entryValues};
  Allocation storage(entries.storageBytes());
  if (!storage) Stop("Failed to allocate storage for result.\n");
  const Allocation workspace(CheckedSize(rowCount) * sizeof(int32_t));
  if (!workspace) Stop("Failed to allocate workspace of size %ld.\n", workspace.size());
  // Detaching hands the block over to the returned matrix, to be released by NorvCleanup.
  return Convert(entries, storage.detach(), workspace.data());
}

// The suffixed functions go straight to Convert without CheckCounts, so their arguments must
// already meet its conditions.
#define NORV_INSTANTIATE(T, Suffix)                                                         \
  template NorvMatrix<T> NorvConvertFromCoordinate(int32_t, int32_t, int64_t, uint8_t,      \
                                                   NorvAttributes_t, const int32_t*,        \
                                                   const int32_t*, const T*);               \
  template NorvMatrix<T> NorvConvertFromCoordinate(int32_t, int32_t, int64_t, uint8_t,      \
                                                   NorvAttributes_t, const int32_t*,        \
                                                   const int32_t*, const T*, void*, void*); \
  NorvMatrix<T> _NorvConvertFromCoordinate_##Suffix(                                        \
      int32_t m, int32_t n, int64_t count, uint8_t blockSize, NorvAttributes_t attributes,  \
      const int32_t* rows, const int32_t* columns, const T* values, void* storage,          \
      int32_t* workspace) {                                                                 \
    return Convert<T>({m, n, count, blockSize, attributes, rows, columns, values}, storage, \
                      workspace);                                                           \
  }
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)
