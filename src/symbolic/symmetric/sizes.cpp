/*
 * Works out the memory for the numeric phase from the totals in the record, without another look
 * at the pattern. Each size has two parts, a number of matrix elements and a number of plain
 * bytes, since only the first depends on the precision. The workspace is one shared part plus an
 * equal part for each thread; the factor has no parts for threads.
 */
#include "symbolic/symmetric/sizes.h"

namespace norv {
namespace {

CheckedSize ElementsPerThread(NorvFactorizationType type, const SymmetricSymbolicRecord& record,
                              int blockSize) {
  // For block size 3 the panel is 255 by 255, or 65025 elements.
  const CheckedSize panel = PanelWidth(blockSize) * PanelWidth(blockSize);
  const CheckedSize blockRow = CheckedSize(record.scalarColumnCount) * blockSize;
  if (HasDiagonalPairs(type)) return panel + CheckedSize(record.blockColumnCount) * 2 + blockRow;
  if (type == NorvFactorizationLDLTNoPivoting) return panel + record.maxSupernodeWidth;
  return panel * 2 + blockRow;
}

}  // namespace

SizeByPrecision ComputeSymmetricWorkspaceSizes(const NorvOpaqueSymbolicFactorization& symbolic) {
  const auto& record = RecordOf<SymmetricSymbolicRecord>(symbolic);
  const int blockSize = symbolic.blockSize;
  const CheckedSize columns = record.scalarColumnCount;
  const CheckedSize threads = record.threadCount;

  // The pool of tile tasks takes 100 * 192 = 19200 bytes whatever the matrix; other terms grow
  // with its supernodes, tiles and columns.
  const CheckedSize sharedBytes =
      CheckedSize(record.supernodeCount) * (kSupernodeTaskBytes + kSupernodeLockBytes) +
      kTileTaskPoolSize * kTileTaskBytes + CheckedSize(record.tileCount) * kTileVersionBytes +
      columns * sizeof(int32_t) + 32;
  const CheckedSize threadBytes = (columns + 2 * PanelWidth(blockSize)) * sizeof(int32_t) + 72;
  const CheckedSize sharedElements = columns * blockSize;
  const CheckedSize threadElements =
      ElementsPerThread(symbolic.factorizationType, record, blockSize);
  return ForBothPrecisions(sharedElements + threads * threadElements,
                           sharedBytes + threads * threadBytes);
}

SizeByPrecision ComputeSymmetricFactorSizes(const NorvOpaqueSymbolicFactorization& symbolic) {
  const auto& record = RecordOf<SymmetricSymbolicRecord>(symbolic);
  const CheckedSize columns = record.scalarColumnCount;
  const CheckedSize supernodes = record.supernodeCount;

  CheckedSize bytes = 96 + (supernodes + 5) * 8 + supernodes * 16 + columns * sizeof(int32_t);
  if (symbolic.factorizationType == NorvFactorizationLDLTTPP) bytes += supernodes * 8;
  CheckedSize elements = columns + record.factorEntryCount;  // The scaling and the blocks.
  // With N = 10 and 40 block entries, the two elements for each column turn 50 into 70.
  if (HasDiagonalPairs(symbolic.factorizationType)) elements += columns * 2;
  return ForBothPrecisions(elements, bytes);
}

}  // namespace norv
