/*
 * Entries of the permuted matrix are sorted into the patterns that later steps want: a symmetric
 * one for ordering a block, the triangles of the diagonal blocks, the coupling entries, and the U
 * entries by row. Except for the symmetric one, each is walked twice by the same visitor, once to
 * count and once to fill, so both walks must see the same entries. The row pattern reads the
 * supernodes from the record, which must be final by then.
 */
#include "symbolic/lu/block_patterns.h"

#include "core/sparse_matrix.h"
#include "symbolic/counting_sort.h"

namespace norv {
namespace {

// Calls visit(row position, column position) for each entry inside a diagonal block.
template <typename Visit>
void ForEachBlockEntry(const PermutedPattern& pattern, std::span<const int32_t> blockStart,
                       const Visit& visit) {
  for (size_t b = 0; b + 1 < blockStart.size(); ++b) {
    for (int c = blockStart[b]; c < blockStart[b + 1]; ++c) {
      for (const int row : pattern.columns.entriesAt(c)) {
        // Only the end is tested, so this relies on columns that hold no row before their own
        // block.
        if (const int r = pattern.rows.position[row]; r < blockStart[b + 1]) visit(r, c);
      }
    }
  }
}

// Calls visit(column position, row) for each entry of the coupling part, in the record's order.
template <typename Visit>
void ForEachCouplingEntry(const PermutedPattern& pattern, const LUSymbolicRecord& record,
                          const Visit& visit) {
  const auto visitRowsFrom = [&](int firstRow, int c) {
    if (firstRow == record.blockDimension) return;
    for (const int row : pattern.columns.entriesAt(c)) {
      if (pattern.rows.position[row] >= firstRow) visit(c, row);
    }
  };
  const auto visitSingletons = [&](int begin, int end) {
    for (int c = begin; c < end; ++c) {
      // The diagonal entry comes first in its column, wherever it is stored.
      visit(c, pattern.rows.order[c]);
      visitRowsFrom(c + 1, c);
    }
  };

  visitSingletons(0, record.middleBegin());
  for (int b = 0; b < record.diagonalBlockCount; ++b) {
    const int end = record.diagonalBlockStart[b + 1];
    // With a block at positions 3 to 5, a column that has rows at 3, 5 and 7 passes on only 7.
    for (int c = record.diagonalBlockStart[b]; c < end; ++c) visitRowsFrom(end, c);
  }
  visitSingletons(record.middleEnd(), record.blockDimension);
}

}  // namespace

NorvMatrixStructure BuildBlockSymmetricPattern(const PermutedPattern& pattern, IndexRange block,
                                               Carver& storage) {
  const int n = block.size();
  const auto start = storage.take<int64_t>(CheckedSize(n) + 1);
  const auto listedFor = storage.takeFilled<int32_t>(n, -1);
  // Takes all that is left through a copy, as the count is not known yet; the final take from
  // `storage` claims the part that was filled.
  const auto neighbours = Carver(storage).takeRest<int32_t>();

  int64_t count = 0;
  for (int i = 0; i < n; ++i) {
    const auto addNeighbours = [&](const Lines& lines, const Lines& crossing) {
      for (const int x : lines.entriesAt(block.begin + i)) {
        const int j = crossing.position[x] - block.begin;
        if (InRange(j, n) && std::exchange(listedFor[j], i) != i) neighbours[count++] = j;
      }
    };
    start[i] = count;
    // Marks the diagonal as listed, so that it is left out.
    listedFor[i] = i;
    addNeighbours(pattern.columns, pattern.rows);
    addNeighbours(pattern.rows, pattern.columns);
  }
  start[n] = count;
  return {n, n, start.data(), storage.take<int32_t>(count).data(), {}, 1};
}

TrianglePatterns SplitLowerUpperPatterns(const PermutedPattern& pattern,
                                         std::span<const int32_t> blockStart, Carver& storage) {
  // Lists are numbered by position, so the leading singletons get empty ones. The two further
  // entries are for CountingSort.
  const CheckedSize starts = CheckedSize(blockStart.back()) + 2;
  TrianglePatterns result = {{storage.take<int64_t>(starts)}, {storage.take<int64_t>(starts)}};
  CountingSort lower(result.lower.start);
  CountingSort upper(result.upper.start);
  ForEachBlockEntry(pattern, blockStart, [&](int r, int c) {
    if (r > c) lower.count(c);
    if (r < c) upper.count(r);
  });
  result.lower.index = storage.take<int32_t>(lower.finishCounting());
  result.upper.index = storage.take<int32_t>(upper.finishCounting());
  ForEachBlockEntry(pattern, blockStart, [&](int r, int c) {
    if (r > c) result.lower.index[lower.place(c)] = r;
    if (r < c) result.upper.index[upper.place(r)] = c;
  });
  return result;
}

bool BuildCouplingPattern(const PermutedPattern& pattern, LUSymbolicRecord& record,
                          AnalysisMemory& memory) {
  const auto start = record.couplingColumnStart;
  std::ranges::fill(start, 0);
  ForEachCouplingEntry(pattern, record, [&](int c, int) { ++start[c + 1]; });
  std::partial_sum(start.begin(), start.end(), start.begin());
  if (record.couplingCount() == 0) return true;

  if (!memory.assign(record.couplingRowIndex, record.couplingCount())) return false;
  // The visitor goes through the columns in increasing order, so a running index agrees with the
  // starts.
  int64_t next = 0;
  ForEachCouplingEntry(pattern, record,
                       [&](int, int row) { record.couplingRowIndex[next++] = row; });
  return true;
}

bool BuildRowPattern(const NorvMatrixStructure& structure, LUSymbolicRecord& record,
                     AnalysisMemory& memory, Carver work) {
  // For each row of the matrix, the position at which its U part begins; the end if it has none.
  const auto upperBegin = work.takeFilled<int32_t>(structure.rowCount, record.middleEnd());
  // With a supernode at positions 4 to 6, a row at 5 keeps columns from 7 on. Rows outside the
  // supernodes, ignored ones included, keep the end and so pass no entry.
  for (int s = 0; s < record.supernodeCount; ++s) {
    const int end = record.supernodeStart[s + 1];
    for (int r = record.supernodeStart[s]; r < end; ++r) upperBegin[record.rowOrder[r]] = end;
  }
  const auto forEachEntry = [&](const auto& visit) {
    for (int j = 0; j < structure.columnCount; ++j) {
      const int c = record.columnPosition[j];
      if (c >= record.middleEnd()) continue;
      ForEachEntryOfColumn(structure, j, [&](int64_t e, int row) {
        if (c >= upperBegin[row]) visit(record.rowPosition[row], c, e);
      });
    }
  };

  if (!memory.assign(record.rowPatternStart, CheckedSize(structure.rowCount) + 2)) return false;
  CountingSort sort(record.rowPatternStart);
  forEachEntry([&](int r, int, int64_t) { sort.count(r); });
  const int64_t count = sort.finishCounting();

  // Both arrays share one allocation, with 4 bytes for each column and 8 for each source; 8 more
  // are spare.
  Allocation block = memory.allocate(CheckedSize(count) * 12 + 8);
  if (!block) return false;
  Carver carve(block.detach(), block.size());
  record.rowPatternColumn = carve.take<int32_t>(count);
  record.rowPatternSource = carve.take<int64_t>(count);
  // Within a row the entries follow the storage order of the columns, not their positions.
  forEachEntry([&](int r, int c, int64_t e) {
    const int64_t k = sort.place(r);
    record.rowPatternColumn[k] = c;
    record.rowPatternSource[k] = e;
  });
  return true;
}

}  // namespace norv
