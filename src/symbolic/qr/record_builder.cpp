/*
 * Runs the symbolic analysis for QR and packs its result into two allocations: the record with its
 * column order and mask, then the lists of the fronts. A temporary workspace holds the front tree,
 * and the stages borrow what is left of it in turn. The tree is in blocks; RecordTree turns it
 * into scalar positions, from which the front lists are built and then measured.
 */
#include "symbolic/qr/record_builder.h"

#include "symbolic/option_checks.h"
#include "symbolic/qr/column_ordering.h"
#include "symbolic/qr/front_structure.h"
#include "symbolic/qr/front_tree.h"
#include "symbolic/qr/structural_rank.h"

#include <algorithm>
#include <new>
#include <numeric>

namespace norv {
namespace {

CheckedSize RecordBytes(const PatternSide& columns) {
  // A fixed bound on the fields; the build stops if the struct outgrows it. With 10 scalar columns
  // and a mask of 10 bytes the total is 40 + 224 + 18 = 282.
  constexpr size_t kFieldBytes = 224;
  static_assert(sizeof(QRSymbolicRecord) <= kFieldBytes);
  const CheckedSize maskBytes = columns.ignoreMask.empty() ? 0 : columns.ignoreMask.size() + 8;
  return CheckedSize(columns.scalars()) * sizeof(int32_t) + kFieldBytes + maskBytes;
}

QRSymbolicRecord& LayOutRecord(const FactoredPattern& pattern,
                               const NorvSymbolicFactorOptions& options, Carver carve) {
  // This must be the first piece carved, because the address of the whole block later becomes
  // symbolicData.
  auto& record = *new (carve.take<QRSymbolicRecord>(1).data()) QRSymbolicRecord();
  record.options = options;
  record.storedColumnsAreRows = pattern.storedColumnsAreRows;
  record.factoredRowCount = pattern.rows.count;
  record.factoredColumnCount = pattern.columns.count;
  record.rowSourceBase = pattern.rows.scalars();
  record.columnOrder = carve.take<int32_t>(pattern.columns.scalars()).data();
  if (const auto mask = pattern.columns.ignoreMask; !mask.empty()) {
    record.columnIgnoreMask = carve.take<uint8_t>(mask.size()).data();
    std::ranges::copy(mask, record.columnIgnoreMask);
  }
  return record;
}

// The five arrays of a FrontTree, then scratch for the matching, for forming the fronts and later
// for listing them.
CheckedSize AnalysisWorkspaceBytes(const FactoredPattern& pattern) {
  const CheckedSize fiveArrays = CheckedSize(pattern.columns.blocks()) * 5 * sizeof(int32_t);
  const CheckedSize forming = fiveArrays + CheckedSize(pattern.rows.blocks()) * sizeof(int32_t);
  // The largest need is enough, since each stage gets its own copy of the carver and overwrites
  // the scratch of the one before. The 64 bytes also cover the extra entry of `starts` and the one
  // that FormQRFronts asks for.
  return fiveArrays +
         std::max({forming, FrontStructureWorkBytes(pattern), StructuralRankWorkBytes(pattern)}) +
         64;
}

// Takes the carver by reference, so that the caller's carver moves past the tree and later scratch
// cannot overlap it.
FrontTree CarveTree(int n, Carver& carve) {
  return {.ordering = {carve.take<int32_t>(n), carve.take<int32_t>(n)},
          .parent = carve.take<int32_t>(n),
          .count = carve.take<int32_t>(n),
          .starts = carve.take<int32_t>(CheckedSize(n) + 1)};
}

// Allocates the record's second block, and points the record into it if that succeeds.
Allocation AllocateFrontLists(const FrontTree& tree, int blockSize, QRSymbolicRecord& record) {
  const auto counts = tree.count.first(tree.frontCount);
  const CheckedSize columns =
      CheckedSize(std::accumulate(counts.begin(), counts.end(), int64_t{0})) * blockSize;
  // A front passes up at most one row for each column that is not a pivot.
  const CheckedSize rows = columns + (record.factoredRowCount - tree.starts[tree.frontCount]);
  const CheckedSize fronts = tree.frontCount;
  // Per front, the three 4-byte and two 8-byte arrays take 28 bytes. Their extra entries take
  // another 28 of the 60, which leaves 32 for padding between arrays.
  Allocation block(record.options, rows * 8 + columns * 8 + fronts * 28 + 60);
  if (!block) return block;

  Carver carve(block);
  record.frontCount = tree.frontCount;
  // Carved first, so that this pointer is also the start of the block, which the record relies on
  // to own it.
  record.frontPivotStart = carve.take<int32_t>(fronts + 1).data();
  record.frontColumnStart = carve.take<int64_t>(fronts + 1).data();
  record.frontColumn = carve.take<int32_t>(columns).data();
  record.staircase = carve.take<int32_t>(columns).data();
  record.frontRowStart = carve.take<int64_t>(fronts + 1).data();
  record.frontRowSource = carve.take<uint64_t>(rows).data();
  record.childStart = carve.take<int32_t>(fronts + 2).data();
  record.children = carve.take<int32_t>(fronts).data();
  return block;
}

// Copies the tree to the record, going from blocks to scalars.
void RecordTree(const FrontTree& tree, const PatternSide& columns, QRSymbolicRecord& record) {
  const size_t fronts = tree.frontCount;
  BuildChildLists(tree.parent.first(fronts), {record.childStart, fronts + 2},
                  {record.children, fronts});

  const int b = columns.lists.blockSize;
  // Kept columns fill the positions from the front and ignored ones from the back. With block size
  // 2, block order 1, 0 and column 3 ignored, columnOrder becomes 2, 0, 1, 3. If each block is a
  // front, the pivot starts are 0, 1, 3.
  int next = 0;
  int lastIgnored = columns.scalars();
  const auto placeBlocks = [&](int begin, int end) {
    for (const int block : tree.ordering.order.subspan(begin, end - begin)) {
      for (int column = block * b; column < (block + 1) * b; ++column)
        record.columnOrder[columns.isIgnored(column) ? --lastIgnored : next++] = column;
    }
  };
  record.frontPivotStart[0] = 0;
  for (size_t f = 0; f < fronts; ++f) {
    placeBlocks(tree.starts[f], tree.starts[f + 1]);
    record.frontPivotStart[f + 1] = next;
  }
  // Blocks beyond the last front still need positions, so that columnOrder lists every column of
  // F.
  placeBlocks(tree.starts[fronts], columns.blocks());
}

// Pivots times columns, in whole blocks. The sum of all the counts is room to spare.
CheckedSize RStorageCount(const FrontTree& tree, int blockSize) {
  CheckedSize blocks = std::accumulate(tree.count.begin(), tree.count.end(), int64_t{0});
  // Fronts with 1 and 2 block pivots and counts 3 and 2 add 3 + 4 = 7 blocks, or 28 elements at
  // block size 2.
  for (int f = 0; f < tree.frontCount; ++f) blocks += int64_t{tree.blockPivots(f)} * tree.count[f];
  return blocks * blockSize * blockSize;
}

// Goes through the fronts as the numeric phase will, and notes the most that it ever holds.
void MeasureFronts(QRSymbolicRecord& record) {
  uint64_t stackedElements = 0;
  uint64_t stackedRows = 0;
  for (int f = 0; f < record.frontCount; ++f) {
    const QRFront front(record, f);
    assert(front.rows() >= front.pivots());
    // Widened before multiplying: a front of 50,000 by 50,000 has more elements than a 32-bit int
    // can count.
    const uint64_t size = uint64_t(front.rows()) * front.columns();
    record.frontStorageCount += size;
    record.maxFrontSize = std::max(record.maxFrontSize, size);
    record.maxFrontRows = std::max(record.maxFrontRows, front.rows());
    record.maxFrontColumns = std::max(record.maxFrontColumns, front.columns());

    // The postorder puts children before their parent, so their blocks are already in the unsigned
    // totals and these cannot drop below zero. Two children that leave 6 and 4 elements and a
    // parent that leaves 3 give totals of 6, 10 and 3, so the peak is 10.
    for (const int c : front.children()) {
      const QRFront child(record, c);
      stackedElements -= child.contributionSize();
      stackedRows -= child.contributionRows();
    }
    stackedElements += front.contributionSize();
    stackedRows += front.contributionRows();
    record.contributionStackSize = std::max(record.contributionStackSize, stackedElements);
    record.maxStackedContributionRows = std::max(record.maxStackedContributionRows, stackedRows);
  }
}

}  // namespace

// Each stage needs the results of those before it, and `symbolic` is not given the record until
// all have succeeded, so an early return leaves it without one.
NorvStatusCode BuildQRSymbolicRecord(NorvOpaqueSymbolicFactorization& symbolic,
                                     const FactoredPattern& pattern,
                                     const NorvSymbolicFactorOptions& options) {
  Allocation recordBlock(options, RecordBytes(pattern.columns));
  if (!recordBlock) return FailAllocation(recordBlock, options);
  QRSymbolicRecord& record = LayOutRecord(pattern, options, Carver(recordBlock));

  const Allocation workspace(options, AnalysisWorkspaceBytes(pattern));
  if (!workspace) return NorvStatusIncomplete;
  Carver work(workspace);
  FrontTree tree = CarveTree(pattern.columns.blocks(), work);

  if (!CheckUserOrdering(options, 0, tree.ordering.size(), work)) return NorvStatusBadArgument;
  if (!OrderColumns(symbolic.factorizationType, pattern, options, tree.ordering))
    return NorvStatusIncomplete;
  const bool amalgamate = !(options.flags & NorvFlagNoAmalgamation);
  // The matching does not depend on the column order, but forming the fronts does and also changes
  // it. The second test can still fail, when a front has fewer rows than pivots.
  if (!HasFullStructuralRank(pattern, work) || !FormQRFronts(pattern, amalgamate, tree, work))
    return NorvStatusSingular;

  // The sizes come from the finished tree, so this cannot be allocated together with the record.
  Allocation lists = AllocateFrontLists(tree, pattern.blockSize(), record);
  if (!lists) return NorvStatusIncomplete;
  RecordTree(tree, pattern.columns, record);
  BuildQRFrontStructure(pattern, record, work);
  // Reads the row and column starts of the fronts, so it has to follow BuildQRFrontStructure.
  MeasureFronts(record);
  record.rStorageCount = RStorageCount(tree, pattern.blockSize());

  // Nothing can fail any more, so both blocks are released from their guards here. The pointer
  // keeps its value, as the lists begin with this array.
  record.frontPivotStart = static_cast<int32_t*>(lists.detach());
  symbolic.symbolicData = recordBlock.detach();
  return NorvStatusSuccess;
}

}  // namespace norv
