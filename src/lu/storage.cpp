/*
 * Lays out the memory of a factorization as one piece: the storage record first, then the arrays
 * whose sizes the analysis fixes, and last a tail from which supernode blocks are carved. The
 * options and the factorization type decide which optional arrays get room. Supernode blocks that
 * lie outside the tail are allocations of their own, so they are released separately.
 */
#include "lu/storage.h"

#include "core/allocation.h"
#include "core/attributes.h"
#include "core/carver.h"
#include "symbolic/lu/record.h"

#include <new>

namespace norv {
namespace {

// Decided once, when the storage is made. User mode without an array of factors gets no room.
bool AsksForScaling(const NorvNumericFactorOptions& options) {
  return options.scalingMode == NorvScalingModeEquilibrate ||
         (options.scalingMode == NorvScalingModeUser && options.scaleFactors);
}

template <Element T>
LUFactorStorage<T>& CarveStorage(const NorvOpaqueSymbolicFactorization& analysis,
                                 const NorvNumericFactorOptions& options, Carver carve) {
  const auto& symbolic = RecordOf<LUSymbolicRecord>(analysis);
  const int blockSize = analysis.blockSize;
  // The record lives at the head of the memory it describes. Optional arrays that are not carved
  // below stay null, which is how PrepareLUScaling tells that there is no room for scaling.
  auto& storage = *new (carve.take<LUFactorStorage<T>>(1).data()) LUFactorStorage<T>{{options}};

  storage.couplingValues = carve.take<T>(symbolic.couplingCount() * blockSize * blockSize).data();
  // Row interchanges within a singleton exist only for real blocks. With 5 singletons of block
  // size 4, this takes 20 integers.
  if (blockSize > 1) {
    const int singletons = symbolic.leadingSingletonCount + symbolic.trailingSingletonCount;
    storage.blockPivots = carve.take<int32_t>(singletons * blockSize).data();
  }
  // Only threshold pivoting delays pivots, so only there can the sizes of a front differ from the
  // analysis and need counts for each supernode.
  if (analysis.factorizationType == NorvFactorizationLUThresholdPivoting) {
    for (int32_t** counts : {&storage.eliminatedCounts, &storage.inheritedDelayedCounts,
                             &storage.extraRowCounts, &storage.extraColumnCounts}) {
      *counts = carve.take<int32_t>(symbolic.supernodeCount).data();
    }
  }
  if (AsksForScaling(options)) {
    storage.rowScaling = carve.take<Real<T>>(symbolic.scalarDimension).data();
    storage.columnScaling = carve.take<Real<T>>(symbolic.scalarDimension).data();
  }
  // Null marks a supernode without a block. The slots are read before any front has been placed,
  // so they must not start out undefined.
  storage.supernodeBlocks =
      carve.takeFilled<LUSupernodeBlock*>(symbolic.supernodeCount, nullptr).data();
  // Must follow the last take, since the tail is whatever the carver has left.
  storage.tailStart = carve.position();
  storage.tailBytes = carve.remaining();
  return storage;
}

}  // namespace

template <Element T>
void InitLUFactorStorage(NorvOpaqueFactorization<T>& factored, const NorvMatrix<T>& matrix,
                         const NorvNumericFactorOptions& options, void* factorStorage) {
  const NorvOpaqueSymbolicFactorization& analysis = factored.symbolicFactorization;
  const bool conjugated = IsConjugated(matrix.structure.attributes);
  factored.attributes = {.transposed = analysis.attributes.transposed};
  if constexpr (kIsComplex<T>) factored.attributes.conjugateTransposed = conjugated;
  // Room for the three arrays of CarveSolveSpace. For double, 1000 columns and block size 1, this
  // is 24 * 1000 + 24 = 24024 bytes.
  factored.solveWorkspacePerRightHandSide =
      3 * sizeof(T) * analysis.columnCount * analysis.blockSize + 24;

  const size_t bytes = FactorBytes<T>(analysis);
  // Memory passed in by the caller is used as it is. Otherwise detach keeps the new memory alive
  // beyond the temporary Allocation.
  if (!factorStorage) factorStorage = Allocation(OptionsOf(analysis), bytes).detach();
  if (!factorStorage)
    return ErrorsOf(analysis).report("Allocation of size %zd failed in NorvFactorLU.", bytes);

  LUFactorStorage<T>& storage = CarveStorage<T>(analysis, options, Carver(factorStorage, bytes));
  storage.firstMatrixWasConjugated = conjugated;
  factored.numericData = &storage;
}

template <Element T>
void ReleaseGrownLUBlocks(const NorvOpaqueFactorization<T>& factored) {
  const auto& symbolic = RecordOf<LUSymbolicRecord>(factored.symbolicFactorization);
  const auto& storage = StorageOf<LUFactorStorage<T>>(factored);
  // Blocks in the tail go with the storage itself. This reads the table inside the storage, so it
  // has to run before that memory is released, and the slots keep their old pointers afterwards.
  for (LUSupernodeBlock* block : std::span(storage.supernodeBlocks, symbolic.supernodeCount)) {
    if (block && !storage.isInTail(block)) symbolic.options.release(block);
  }
}

#define NORV_INSTANTIATE(T, Suffix)                                                    \
  template void InitLUFactorStorage(NorvOpaqueFactorization<T>&, const NorvMatrix<T>&, \
                                    const NorvNumericFactorOptions&, void*);           \
  template void ReleaseGrownLUBlocks(const NorvOpaqueFactorization<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
