#include "symbolic/triangle_expansion.h"

#include <numeric>

namespace norv {
namespace {

// Calls visit(row, column, source) for each entry of the expanded pattern.
template <typename Visit>
void ForEachExpandedEntry(const NorvMatrixStructure& stored, Weights weights, Diagonal diagonal,
                          Visit&& visit) {
  ForEachTriangleEntry(stored, weights, [&](int i, int j, int64_t k) {
    if (i != j || diagonal == Diagonal::kKeep) visit(i, j, EntrySource::AsStored(k));
    if (i != j) visit(j, i, EntrySource::Mirrored(k));
  });
}

}  // namespace

NorvMatrixStructure ExpandTrianglePattern(const NorvMatrixStructure& stored, Weights weights,
                                          Diagonal diagonal, Carver& storage,
                                          std::span<EntrySource> entrySource) {
  // Column j is counted in starts[j + 2] and filled through starts[j + 1], which ends up as its
  // end.
  const auto starts = storage.takeFilled<int64_t>(CheckedSize(stored.columnCount) + 2, 0);
  const auto counts = starts.subspan(2);
  ForEachExpandedEntry(stored, weights, diagonal,
                       [&](int, int column, EntrySource) { ++counts[column]; });
  std::partial_sum(counts.begin(), counts.end(), counts.begin());

  const auto rows = storage.take<int32_t>(starts.back());
  ForEachExpandedEntry(stored, weights, diagonal, [&](int row, int column, EntrySource source) {
    const int64_t slot = starts[column + 1]++;
    rows[slot] = row;
    if (!entrySource.empty()) entrySource[slot] = source;
  });

  NorvMatrixStructure expanded = stored;
  expanded.columnPointers = starts.data();
  expanded.rowIndexArray = rows.data();
  return expanded;
}

}  // namespace norv
