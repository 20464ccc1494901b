// Structural rank by a maximum matching.
//
// The blocks are dense. Where every block row and column takes part with all its scalars, or not at
// all, the pattern of scalars is that of the blocks with each vertex copied b times, and its rank
// is b times theirs: the blocks are matched. An ignore list that leaves a block in part makes the
// scalars be matched instead, one line for each scalar that takes part.

#include "symbolic/qr/structural_rank.h"

#include "core/sparse_matrix.h"
#include "symbolic/maximum_transversal.h"

#include <algorithm>
#include <numeric>

namespace norv {
namespace {

bool HasWholeBlocks(const PatternSide& side) {
  return std::ranges::all_of(
      side.weights, [&](int weight) { return weight == 0 || weight == side.lists.blockSize; });
}

bool MatchesBlocks(const FactoredPattern& pattern) {
  return HasWholeBlocks(pattern.rows) && HasWholeBlocks(pattern.columns);
}

// Calls visit(row) for each scalar row of F that takes part and meets this scalar column.
void ForEachScalarRow(const FactoredPattern& pattern, int column, auto visit) {
  const int b = pattern.blockSize();
  if (pattern.columns.isIgnored(column)) return;
  for (const int block : RowsOf(pattern.columns.lists, column / b)) {
    for (int row = block * b; row < (block + 1) * b; ++row) {
      if (!pattern.rows.isIgnored(row)) visit(row);
    }
  }
}

int64_t ScalarEntryCount(const FactoredPattern& pattern) {
  int64_t count = 0;
  for (int column = 0; column < pattern.columns.scalars(); ++column)
    ForEachScalarRow(pattern, column, [&](int) { ++count; });
  return count;
}

// In the order of their indices.
Lines CarveLines(int count, IndexLists entries, Carver& work) {
  Lines lines;
  lines.position = work.take<int32_t>(count);
  lines.order = work.take<int32_t>(count);
  std::iota(lines.order.begin(), lines.order.end(), 0);
  lines.entries = entries;
  return lines;
}

IndexLists ListsOf(const NorvMatrixStructure& pattern) {
  return {{pattern.columnPointers, size_t(pattern.columnCount) + 1},
          {pattern.rowIndexArray, size_t(EntryCount(pattern))}};
}

bool MatchBlocks(const FactoredPattern& pattern, Carver work) {
  const PatternSide& rows = pattern.rows;
  const PatternSide& columns = pattern.columns;
  const PermutedPattern blocks = {CarveLines(rows.blocks(), ListsOf(rows.lists), work),
                                  CarveLines(columns.blocks(), ListsOf(columns.lists), work)};
  const auto takesPart = [](const PatternSide& side) {
    return [weights = Weights(side.weights)](int block) { return weights[block] > 0; };
  };
  const int rowCount = PutTakingPartFirst(blocks.rows, takesPart(rows));
  const int columnCount = PutTakingPartFirst(blocks.columns, takesPart(columns));
  return CanMatchEveryColumn(blocks, {0, rowCount}, {0, columnCount}, work);
}

bool MatchScalars(const FactoredPattern& pattern, Carver work) {
  const int rowScalars = pattern.rows.scalars();
  const int columnScalars = pattern.columns.scalars();
  const IndexLists byColumns = GatherLists(columnScalars, work, [&](const auto& add) {
    for (int column = 0; column < columnScalars; ++column)
      ForEachScalarRow(pattern, column, [&](int row) { add(column, row); });
  });
  const IndexLists byRows = GatherLists(rowScalars, work, [&](const auto& add) {
    for (int column = 0; column < columnScalars; ++column) {
      for (const int row : byColumns[column]) add(row, column);
    }
  });
  const PermutedPattern scalars = {CarveLines(rowScalars, byRows, work),
                                   CarveLines(columnScalars, byColumns, work)};
  const int rowCount =
      PutTakingPartFirst(scalars.rows, [&](int row) { return !pattern.rows.isIgnored(row); });
  const int columnCount = PutTakingPartFirst(
      scalars.columns, [&](int column) { return !pattern.columns.isIgnored(column); });
  return CanMatchEveryColumn(scalars, {0, rowCount}, {0, columnCount}, work);
}

}  // namespace

bool HasFullStructuralRank(const FactoredPattern& pattern, Carver work) {
  return MatchesBlocks(pattern) ? MatchBlocks(pattern, work) : MatchScalars(pattern, work);
}

CheckedSize StructuralRankWorkBytes(const FactoredPattern& pattern) {
  int rows = pattern.rows.blocks();
  int columns = pattern.columns.blocks();
  CheckedSize lists = 0;
  if (!MatchesBlocks(pattern)) {
    rows = pattern.rows.scalars();
    columns = pattern.columns.scalars();
    lists = CheckedSize(ScalarEntryCount(pattern)) * 2 * sizeof(int32_t) +
            (CheckedSize(rows) + columns + 4) * sizeof(int64_t) + 32;
  }
  return lists + (CheckedSize(rows) + columns) * 2 * sizeof(int32_t) + 32 +
         MaximumTransversalWorkBytes(rows, columns);
}

}  // namespace norv
