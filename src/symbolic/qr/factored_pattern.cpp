/*
 * Pairs a pattern with its transpose as two sides, and takes ignored scalars out of both. Each
 * side keeps a mask by scalar, a weight by block that counts its remaining scalars, and a total,
 * and Ignore changes all three together. The list is checked first, then applied, and blocks left
 * without a live partner follow.
 */
#include "symbolic/qr/factored_pattern.h"

#include "core/error_frame.h"
#include "core/sparse_matrix.h"
#include "symbolic/option_checks.h"

#include <algorithm>

namespace norv {
namespace {

void Ignore(PatternSide& side, int scalar) {
  // A scalar already marked returns here, so naming it twice does not lower the counts twice. With
  // blocks of 3, scalar 7 takes one from the weight of block 2.
  if (std::exchange(side.ignoreMask[scalar], 1)) return;
  --side.weights[scalar / side.lists.blockSize];
  --side.count;
}

void IgnoreEmptyBlocks(PatternSide& side, const PatternSide& other) {
  const int b = side.lists.blockSize;
  const auto takesPart = [&](int block) { return other.weights[block] > 0; };
  for (int k = 0; k < side.blocks(); ++k) {
    // A block stays if it meets at least one block of the other side with a scalar left. A block
    // without entries goes as well.
    if (std::ranges::any_of(RowsOf(side.lists, k), takesPart)) continue;
    for (int i = 0; i < b; ++i) Ignore(side, k * b + i);
  }
}

}  // namespace

FactoredPattern AsStored(const NorvMatrixStructure& pattern, const NorvMatrixStructure& transpose) {
  const Shape shape = StoredShape(pattern);
  // Column k of the transpose names the columns that row k meets, which is why it serves as the
  // row side.
  return {.rows = {transpose, shape.rows}, .columns = {pattern, shape.columns}};
}

NorvStatusCode ApplyIgnoreList(FactoredPattern& pattern, const NorvSymbolicFactorOptions& options) {
  if (!options.ignoreRowsAndColumns) return NorvStatusSuccess;
  PatternSide& rows = pattern.rows;
  PatternSide& columns = pattern.columns;
  const int64_t scalars = int64_t{rows.scalars()} + columns.scalars();
  const int64_t blocks = int64_t{rows.blocks()} + columns.blocks();
  pattern.ignoreMemory = Allocation(options, scalars + 4 * (blocks + scalars) + 56);
  if (!pattern.ignoreMemory) return FailAllocation(pattern.ignoreMemory, options);

  Carver carve(pattern.ignoreMemory);
  for (PatternSide* side : {&rows, &columns}) {
    side->ignoreMask = carve.takeFilled<uint8_t>(side->scalars(), 0);
    side->weights = carve.takeFilled<int32_t>(side->blocks(), pattern.blockSize());
  }
  // Ignore indexes the masks without a range test, so the list must pass this check first.
  if (!CheckIgnoreList(options, scalars, carve)) return NorvStatusBadArgument;

  for (const int index : IgnoreListOf(options)) {
    if (index < rows.scalars()) {
      Ignore(rows, index);
    } else {
      // Columns are numbered on from the rows: with 4 scalar rows, index 6 means column 2.
      Ignore(columns, index - rows.scalars());
    }
  }
  // One pass over each side is enough. A block dropped here meets no live block on the other side,
  // so its loss cannot empty one.
  IgnoreEmptyBlocks(columns, rows);
  IgnoreEmptyBlocks(rows, columns);
  return NorvStatusSuccess;
}

NorvStatusCode FailAllocation(const Allocation& block, const NorvSymbolicFactorOptions& options) {
  return ErrorFrame(options.errorHandler)
      .fail(NorvStatusIncomplete, "Memory allocation of size %ld failed\n", block.size());
}

}  // namespace norv
