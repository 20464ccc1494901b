/*
 * Creates and frees the record in which the LU analysis leaves its result. Arrays whose lengths
 * follow from the shape share one block with the record itself; the others start empty and get
 * blocks of their own. Freeing therefore goes through the separate arrays first and gives back the
 * shared block at the end.
 */
#include "symbolic/lu/record.h"

#include "core/carver.h"
#include "symbolic/lu/memory.h"

#include <algorithm>
#include <new>

namespace norv {

LUSymbolicRecord* NewLUSymbolicRecord(const NorvOpaqueSymbolicFactorization& symbolic,
                                      const NorvSymbolicFactorOptions& options) {
  const int m = symbolic.rowCount;
  const int n = symbolic.columnCount;
  const CheckedSize side = std::min(m, n);
  const CheckedSize lines = CheckedSize(m) + n;
  const bool delaysPivots = symbolic.factorizationType == NorvFactorizationLUThresholdPivoting;

  // Three offset arrays take 24 bytes per entry, and the int32 arrays, two over the rows and two
  // over the columns, 8 per line; 64 more leave room for alignment. For m = 3 and n = 2 that is 72
  // + 40 + 64 bytes plus the record. Whatever is carved below must be counted here.
  CheckedSize bytes = (side + 1) * 24 + lines * 8 + sizeof(LUSymbolicRecord) + 64;
  if (delaysPivots) bytes += side * 4 + 8;
  if (options.ignoreRowsAndColumns) bytes += lines + 8;
  Allocation block = AnalysisMemory(options).allocate(bytes);
  if (!block) return nullptr;

  Carver carve(block.detach(), bytes.value());
  // Carved first, so that the record's address is also the block's, and freeing it frees the
  // arrays carved after it.
  auto& record = *new (carve.take<LUSymbolicRecord>(1).data()) LUSymbolicRecord{{options}};
  record.scalarDimension = uint32_t(std::min(m, n)) * symbolic.blockSize;
  record.blockDimension = std::min(m, n);
  record.maxBlockDimension = std::max(m, n);
  record.rowPosition = carve.take<int32_t>(m);
  record.columnPosition = carve.take<int32_t>(n);
  record.rowOrder = carve.take<int32_t>(m);
  record.columnOrder = carve.take<int32_t>(n);
  record.couplingColumnStart = carve.take<int64_t>(side + 1);
  record.lowerStart = carve.take<int64_t>(side + 1);
  record.upperStart = carve.take<int64_t>(side + 1);
  if (delaysPivots) record.columnSupernode = carve.take<int32_t>(side);
  if (options.ignoreRowsAndColumns) {
    const auto masks = carve.takeFilled<uint8_t>(lines, 0);
    record.rowIgnoreMask = masks.first(m);
    record.columnIgnoreMask = masks.last(n);
  }
  return &record;
}

void ReleaseLUSymbolicRecord(const LUSymbolicRecord& record) {
  if (!record.referenceCount.release()) return;
  const AnalysisMemory memory(record.options);
  const auto release = [&](auto... fields) { (memory.release(fields), ...); };

  // The block of rowPatternColumn also holds rowPatternSource, and that of updateRowStart the other
  // two arrays of offsets.
  release(record.diagonalBlockStart, record.couplingRowIndex, record.supernodeStart,
          record.lowerRowIndex, record.upperColumnIndex, record.sourceListStart,
          record.sourceSupernode, record.sourceKind, record.updateListStart, record.updateSource,
          record.updateKind, record.rowPatternStart, record.rowPatternColumn,
          record.updateRowStart);
  // Must come last: memory still reads the options inside this block.
  record.options.release(const_cast<LUSymbolicRecord*>(&record));
}

}  // namespace norv
