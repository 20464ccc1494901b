#include "symbolic/lu/sizes.h"

#include <algorithm>
#include <limits>

namespace norv {

// There are two peaks, each with the pattern by columns (8n + 4e):
//   ordering a block:   the pattern by rows (8n + 4e), B + B^T (12n + 8e) and 16n more
//   forming supernodes: both triangles (16n + 4e), the graph (20n) and the sweep (141n)
// The constants cover the ends of start arrays, and alignment.
CheckedSize ComputeLUSymbolicWorkspaceSize(int n, int64_t entryCount) {
  const CheckedSize side = n;
  const CheckedSize entries = entryCount;
  return side * 160 + entries * 8 + 316 + std::max(side * 12 + entries * 8 + 40, side * 36 + 68);
}

bool CountLUValues(int blockSize, LUSymbolicRecord& record) {
  CheckedSize lower;
  CheckedSize upper;
  for (int s = 0; s < record.supernodeCount; ++s) {
    const CheckedSize valuesPerLine = CheckedSize(record.width(s)) * blockSize * blockSize;
    lower += valuesPerLine * (record.width(s) + record.lowerRows(s).size());
    upper += valuesPerLine * record.upperColumns(s).size();
  }
  record.lowerValueCount = lower.value();
  record.upperValueCount = upper.value();
  return std::max(lower, upper) <= std::numeric_limits<int64_t>::max();
}

SizeByPrecision ComputeLUWorkspaceSizes(const NorvOpaqueSymbolicFactorization& symbolic) {
  const auto& record = RecordOf<LUSymbolicRecord>(symbolic);
  const CheckedSize coupling = CheckedSize(record.maxBlockDimension) * 12 + 16;
  const CheckedSize fronts =
      CheckedSize(record.scalarDimension) * 72 + CheckedSize(record.supernodeCount) * 8 + 8;
  const CheckedSize bytes = std::max(coupling, fronts);
  return {bytes, bytes};
}

SizeByPrecision ComputeLUFactorSizes(const NorvOpaqueSymbolicFactorization& symbolic) {
  constexpr int kHeaderBytes = 136;
  const auto& record = RecordOf<LUSymbolicRecord>(symbolic);
  const CheckedSize blockSize = symbolic.blockSize;
  const CheckedSize supernodes = record.supernodeCount;
  const CheckedSize dimension = record.scalarDimension;

  CheckedSize fixed = supernodes * 32 + 40 + kHeaderBytes;
  if (symbolic.factorizationType != NorvFactorizationLUNoPivoting)
    fixed += dimension * 8 + 16;  // The permutations inside the fronts.
  if (symbolic.factorizationType == NorvFactorizationLUThresholdPivoting)
    fixed += supernodes * 16;  // Four counts of delayed pivots.
  if (blockSize != 1)          // The pivots inside the singleton blocks.
    fixed += blockSize * 4 * (record.leadingSingletonCount + record.trailingSingletonCount) + 8;

  const CheckedSize scaleFactors = dimension * 2;
  const CheckedSize elements = blockSize * blockSize * record.couplingCount() +
                               record.lowerValueCount + record.upperValueCount + scaleFactors;
  return {fixed + elements * sizeof(float), fixed + elements * sizeof(double)};
}

}  // namespace norv
