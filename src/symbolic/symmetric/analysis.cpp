// Orders a symmetric pattern and finds the structure of its supernodal factor. All of it is done on
// blocks; only the record that results speaks of scalars.

#include "symbolic/symmetric/analysis.h"

#include "core/carver.h"
#include "core/sparse_matrix.h"
#include "platform/blas_threads.h"
#include "symbolic/option_checks.h"
#include "symbolic/ordering/dispatcher.h"
#include "symbolic/symmetric/sizes.h"
#include "symbolic/symmetric/supernodes.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include "core/reported_allocation.h"

namespace norv {
namespace {

using Record = SymmetricSymbolicRecord;

// Room for all that the analysis carves. The 8 arrays can hold order, count and starts, which stay
// taken throughout BuildSupernodes, and the 5n entries that BuildSupernodeRowLists wants on top.
// An ignore list adds the weights, one for each block column.
CheckedSize AnalysisWorkspaceBytes(const NorvMatrixStructure& structure,
                                   const NorvSymbolicFactorOptions& options) {
  const CheckedSize n = structure.columnCount;
  if (n.overflowed()) return n;
  const CheckedSize fullEntries = CheckedSize(EntryCount(structure)) * 2;
  const int arrays = 8 + structure.blockSize + (options.ignoreRowsAndColumns ? 1 : 0);
  return (n * 2 + 2 + fullEntries) * sizeof(int64_t) +
         (n * arrays + 2 + fullEntries) * sizeof(int32_t) + 88;
}

// Must cover what LayOutRecord takes: two arrays over block columns, one over scalars and, with an
// ignore list, a byte for each scalar. For 10 columns of block size 3 that is 224 + (20 + 30) * 4
// = 424 bytes, or 454 with the list.
CheckedSize RecordBytes(const NorvMatrixStructure& structure,
                        const NorvSymbolicFactorOptions& options) {
  constexpr size_t kRecordAndPadding = 224;
  static_assert(sizeof(Record) + 4 * sizeof(int64_t) <= kRecordAndPadding);
  const CheckedSize n = structure.columnCount;
  const CheckedSize scalars = n * structure.blockSize;
  return kRecordAndPadding + (n * 2 + scalars) * sizeof(int32_t) +
         (options.ignoreRowsAndColumns ? scalars : 0);
}

// Must cover what LayOutSupernodeArrays takes. The elements beyond S in the four offset arrays use
// 4 + 8 + 8 + 8 = 28 of the 84 bytes.
CheckedSize SupernodeArraysBytes(CheckedSize entries, CheckedSize supernodes, CheckedSize rows) {
  return entries * sizeof(MappedEntry) + supernodes * 2 * sizeof(int64_t) +
         (supernodes * 3 + rows) * sizeof(int32_t) + 84;
}

Record& LayOutRecord(Carver block, const NorvMatrixStructure& structure,
                     const NorvSymbolicFactorOptions& options) {
  const int n = structure.columnCount;
  const int scalars = StoredShape(structure).columns;
  // Taken first, so that the record lies at the start of the block, whose address is all that the
  // handle keeps.
  Record& record = *std::construct_at(block.take<Record>(1).data());
  record.options = options;
  record.threadCount = options.flags & NorvFlagSingleThread ? 1 : platform::GetBLASThreadCount();
  record.blockColumnCount = n;
  record.scalarColumnCount = scalars;
  record.blockColumnPosition = block.take<int32_t>(n).data();
  record.columnPosition = block.take<int32_t>(scalars).data();
  record.supernodeParent = block.take<int32_t>(n).data();
  if (options.ignoreRowsAndColumns)
    record.ignoreMask = block.takeFilled<uint8_t>(scalars, 0).data();
  return record;
}

void LayOutSupernodeArrays(Carver block, int64_t entries, int64_t rows, Record& record) {
  const CheckedSize supernodes = record.supernodeCount;
  // Has to be taken first, because the allocation is freed through this pointer.
  record.supernodeStart = block.take<int32_t>(supernodes + 1).data();
  record.childStart = block.take<int32_t>(supernodes + 2).data();
  record.children = block.take<int32_t>(supernodes).data();
  record.rowStart = block.take<int64_t>(supernodes + 1).data();
  record.rowIndex = block.take<int32_t>(rows).data();
  record.entryMapStart = block.take<int64_t>(supernodes + 1).data();
  record.entryMap = block.take<MappedEntry>(entries).data();
}

// Sets the ignore mask, and returns the weights that it leaves the block columns.
Weights ApplyIgnoreList(Record& record, int blockSize, Carver& workspace) {
  if (!record.ignoreMask) return {};
  const auto weights = workspace.takeFilled<int32_t>(record.blockColumnCount, blockSize);
  for (const int index : IgnoreListOf(record.options)) {
    record.ignoreMask[index] = 1;
    // With block size 3, ignoring index 7 lowers the weight of block 2 from 3 to 2. A block whose
    // scalars are all ignored ends at 0 and joins no supernode.
    --weights[index / blockSize];
  }
  return weights;
}

// Ignored columns take the last positions, the first one listed the very last.
void PlaceScalarColumns(const BlockPattern& pattern, Record& record) {
  const std::span position(record.columnPosition, record.scalarColumnCount);
  const int blockSize = pattern.stored.blockSize;
  int back = record.scalarColumnCount;
  for (const int index : IgnoreListOf(record.options)) position[index] = --back;
  int front = 0;
  // The order must be final, so this runs after FormSupernodes. With N = 6, block size 2, index 3
  // ignored and order 2, 0, 1, the indices 4, 5, 0, 1, 2 get positions 0 to 4, and index 3 gets 5.
  for (const int block : pattern.ordering.order) {
    for (int index = block * blockSize; index < (block + 1) * blockSize; ++index) {
      if (!record.ignoreMask || !record.ignoreMask[index]) position[index] = front++;
    }
  }
}

// Sets the scalar extent of each supernode, and the totals that size the numeric phase.
void MeasureSupernodes(const BlockPattern& pattern, std::span<const int32_t> blockStarts,
                       std::span<const int32_t> rowWeights, Record& record) {
  const int unit = pattern.weights.unit(pattern.stored.blockSize);
  record.supernodeStart[0] = 0;
  record.rowStart[0] = 0;
  for (int s = 0; s < record.supernodeCount; ++s) {
    int width = 0;
    for (int p = blockStarts[s]; p < blockStarts[s + 1]; ++p) {
      // Weight times unit is a number of scalars, so a block with ignored columns adds only those
      // that are left.
      width += pattern.weights[pattern.ordering.order[p]] * unit;
    }
    const int rows = rowWeights[s] * unit;
    record.supernodeStart[s + 1] = record.supernodeStart[s] + width;
    record.rowStart[s + 1] = record.rowStart[s] + rows;
    record.maxSupernodeWidth = std::max(record.maxSupernodeWidth, width);
    // For 300 rows and width 100 this adds 4 * 2 = 8 tiles; a supernode too small for tiling adds
    // 0.
    record.tileCount += TileCount(rows, width);
    record.factorEntryCount += int64_t{rows} * width;
  }
}

// Completes a record whose pattern has been ordered. Returns false after reporting.
bool BuildSupernodes(const BlockPattern& pattern, Record& record, Carver workspace) {
  const int n = record.blockColumnCount;
  const std::span parent(record.supernodeParent, n);
  const auto count = workspace.take<int32_t>(n);
  const auto starts = workspace.take<int32_t>(CheckedSize(n) + 1);
  // The forest needs a postordered tree and counts in the same numbering, so the postorder comes
  // before the counts.
  ComputeEliminationTree(pattern.full, pattern.ordering, parent, workspace);
  PostorderEliminationTree(parent, pattern.ordering, workspace);
  ComputeColumnCounts(pattern.full, pattern.weights, pattern.ordering, parent, count, workspace);
  const bool amalgamate = !(record.options.flags & NorvFlagNoAmalgamation);
  // From here on the first S parents and counts belong to supernodes, and the ordering is final.
  // The carver is passed by value, so the scratch of this step can be used again by the later
  // ones, while count and starts stay taken.
  const auto blockStarts = FormSupernodes(pattern, amalgamate, parent, count, starts, workspace);
  const size_t supernodes = blockStarts.size() - 1;
  record.supernodeCount = int32_t(supernodes);

  const int64_t entries = EntryCount(pattern.stored);
  // The int64_t start value makes the sum 64 bits wide. The result is the length of rowIndex, in
  // scalars.
  const int64_t rows = std::accumulate(count.begin(), count.begin() + supernodes, int64_t{0}) *
                       pattern.weights.unit(pattern.stored.blockSize);
  Allocation arrays =
      AllocateOrReport(record.options, SupernodeArraysBytes(entries, supernodes, rows));
  // Nothing after this returns false, so a failure never leaves a second allocation behind.
  if (!arrays) return false;
  LayOutSupernodeArrays(Carver(arrays.detach(), arrays.size()), entries, rows, record);

  // Sets rowStart, which the row lists need; the entry map in turn looks up its rows in the
  // finished lists.
  MeasureSupernodes(pattern, blockStarts, count, record);
  PlaceScalarColumns(pattern, record);
  BuildChildLists(parent.first(supernodes), {record.childStart, supernodes + 2},
                  {record.children, supernodes});
  BuildSupernodeRowLists(pattern, blockStarts, record, workspace);
  BuildEntryMap(pattern, blockStarts, record, workspace);
  return true;
}

// Builds the record in a local allocation and passes it to the handle only when it is complete.
// The options are checked before anything is allocated, because ApplyIgnoreList uses the listed
// indices as subscripts without a test of its own.
NorvStatusCode BuildSymmetricSymbolicRecord(NorvOpaqueSymbolicFactorization& symbolic,
                                            const NorvMatrixStructure& structure,
                                            const NorvSymbolicFactorOptions& options,
                                            std::span<std::byte> workspaceBytes) {
  const int n = structure.columnCount;
  Carver workspace(workspaceBytes);
  if (!CheckIgnoreList(options, StoredShape(structure).columns, workspace) ||
      !CheckUserOrdering(options, 0, n, workspace)) {
    return NorvStatusBadArgument;
  }

  Allocation block = AllocateOrReport(options, RecordBytes(structure, options));
  if (!block) return NorvStatusIncomplete;
  Record& record = LayOutRecord(Carver(block), structure, options);

  const Weights weights = ApplyIgnoreList(record, structure.blockSize, workspace);
  // The positions are written straight into the record, while the order lives in the workspace and
  // serves only the analysis.
  const BlockPattern pattern = {
      .stored = structure,
      .full = ExpandTrianglePattern(structure, weights, Diagonal::kDrop, workspace),
      .weights = weights,
      .ordering = {{record.blockColumnPosition, size_t(n)}, workspace.take<int32_t>(n)}};
  if (!OrderForFactorization(symbolic.factorizationType, weights, pattern.ordering, options,
                             pattern.full) ||
      !BuildSupernodes(pattern, record, workspace)) {
    return NorvStatusIncomplete;
  }
  symbolic.symbolicData = block.detach();
  return NorvStatusSuccess;
}

// Drops one reference; the last one frees both allocations.
void ReleaseSymmetricSymbolicRecord(const NorvOpaqueSymbolicFactorization& symbolic) {
  const auto& record = RecordOf<Record>(symbolic);
  if (!record.referenceCount.release()) return;
  // Freed first, since its address is read from the record, which lies in the other allocation.
  record.options.release(record.supernodeStart);
  record.options.release(symbolic.symbolicData);
}

}  // namespace

// The declaration in the header gives the table external linkage; a constexpr variable would
// otherwise be local to its file.
constexpr AnalysisSteps kSymmetricAnalysis = {
    .accepts = [](const NorvMatrixStructure&, const NorvSymbolicFactorOptions&) { return true; },
    .analysisWorkspaceBytes = AnalysisWorkspaceBytes,
    .buildRecord = BuildSymmetricSymbolicRecord,
    .numericWorkspaceBytes = ComputeSymmetricWorkspaceSizes,
    .factorBytes = ComputeSymmetricFactorSizes,
    .releaseRecord = ReleaseSymmetricSymbolicRecord,
    .statusAfterSizeOverflow = NorvStatusDestroyed};

}  // namespace norv
