/*
 * Turns a stored triangle into a pattern with both, by a counting sort over the columns. One pass
 * counts the entries of each column and a second puts them in place, so both must visit the same
 * entries. The result points into `storage` and is valid only as long as that memory is.
 */
#include "symbolic/triangle_expansion.h"
#include "symbolic/counting_sort.h"

namespace norv {
namespace {

// Calls visit(row, column, source) for each entry of the expanded pattern.
template <typename Visit>
void ForEachExpandedEntry(const NorvMatrixStructure& stored, Weights weights, Diagonal diagonal,
                          Visit&& visit) {
  // With kDrop, a lower triangle of (0,0), (1,0) and (1,1) yields row 1 in column 0 and row 0 in
  // column 1.
  ForEachTriangleEntry(stored, weights, [&](int i, int j, int64_t k) {
    if (i != j || diagonal == Diagonal::kKeep) visit(i, j, EntrySource::AsStored(k));
    if (i != j) visit(j, i, EntrySource::Mirrored(k));
  });
}

}  // namespace

NorvMatrixStructure ExpandTrianglePattern(const NorvMatrixStructure& stored, Weights weights,
                                          Diagonal diagonal, Carver& storage,
                                          std::span<EntrySource> entrySource) {
  const auto starts = storage.take<int64_t>(CheckedSize(stored.columnCount) + 2);
  CountingSort sort(starts);
  ForEachExpandedEntry(stored, weights, diagonal,
                       [&](int, int column, EntrySource) { sort.count(column); });

  const auto rows = storage.take<int32_t>(sort.finishCounting());
  ForEachExpandedEntry(stored, weights, diagonal, [&](int row, int column, EntrySource source) {
    const int64_t slot = sort.place(column);
    rows[slot] = row;
    if (!entrySource.empty()) entrySource[slot] = source;
  });

  // The copy keeps the column count, block size and attributes of the stored pattern.
  NorvMatrixStructure expanded = stored;
  expanded.columnPointers = starts.data();
  expanded.rowIndexArray = rows.data();
  return expanded;
}

}  // namespace norv
