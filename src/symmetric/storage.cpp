/*
 * Places the numeric factor of a symmetric factorization in one block of memory, and releases the
 * blocks that supernodes acquired outside it. The layout writes the header, the supernode heads
 * and the pointers to them, but no values of the factor. Release goes through those same pointers
 * and frees only what lies apart, leaving the main block alone.
 */
#include "symmetric/storage.h"

#include "core/allocation.h"
#include "core/carver.h"
#include "symbolic/symmetric/record.h"

#include <new>

namespace norv {
namespace {

// Decides at layout time whether there can be scaling at all. The default mode gives LDL^H a
// vector and Cholesky none; user mode without factors gives none either.
bool NeedsScalingVector(NorvFactorizationType type, const NorvNumericFactorOptions& options) {
  return Equilibrates(type, options) ||
         (options.scalingMode == NorvScalingModeUser && options.scaleFactors);
}

template <Element T>
SymmetricFactorStorage<T>* CarveStorage(NorvFactorizationType type,
                                        const SymmetricSymbolicRecord& symbolic,
                                        const NorvNumericFactorOptions& options, Carver carve) {
  auto* storage =
      new (carve.take<SymmetricFactorStorage<T>>(1).data()) SymmetricFactorStorage<T>{{options}};
  storage->supernodeBlocks = carve.take<SymmetricSupernodeBlock*>(symbolic.supernodeCount);
  if (NeedsScalingVector(type, options))
    storage->scaling = carve.take<Real<T>>(symbolic.scalarColumnCount);

  for (int s = 0; s < symbolic.supernodeCount; ++s) {
    const int width = symbolic.widthOf(s);
    // With 5 rows, width 3, doubles and no pairs, the head and indices take 8 + 12 = 20 bytes,
    // rounded up to 24, and the values 5 * 3 * 8 = 120, which makes 144.
    const CheckedSize bytes =
        SupernodeBlockBytes<T>(type, int(symbolic.rowsOf(s).size()), width, width);
    // Constructing the head sets allocationBytes to 0, which marks the block as lying inside the
    // storage.
    storage->supernodeBlocks[s] = new (carve.take<std::byte>(bytes).data()) SymmetricSupernodeBlock;
  }
  // These must be carved after the blocks: LiesInStorage takes the start of inheritedDelayedCounts
  // as the end of the region that holds them.
  if (type == NorvFactorizationLDLTTPP) {
    storage->inheritedDelayedCounts = carve.take<int32_t>(symbolic.supernodeCount);
    storage->eliminatedCounts = carve.take<int32_t>(symbolic.supernodeCount);
  }
  return storage;
}

}  // namespace

template <Element T>
void LayoutSymmetricFactorStorage(NorvOpaqueFactorization<T>& factored, const NorvMatrix<T>&,
                                  const NorvNumericFactorOptions& options, void* factorStorage) {
  const NorvOpaqueSymbolicFactorization& analysis = factored.symbolicFactorization;
  const auto& symbolic = RecordOf<SymmetricSymbolicRecord>(analysis);
  factored.solveWorkspacePerRightHandSide = symbolic.scalarColumnCount * sizeof(T);

  const size_t bytes = FactorBytes<T>(analysis);
  // Detached, so that the memory outlives the Allocation object and stays with the handle.
  if (!factorStorage) factorStorage = Allocation(symbolic.options, bytes).detach();
  if (!factorStorage)
    return ErrorsOf(analysis).report("Allocation of size %zd failed in NorvFactorSymmetric.",
                                     bytes);
  factored.numericData =
      CarveStorage<T>(analysis.factorizationType, symbolic, options, Carver(factorStorage, bytes));
}

template <Element T>
void ReleaseGrownSymmetricBlocks(const NorvOpaqueFactorization<T>& factored) {
  if (factored.symbolicFactorization.factorizationType != NorvFactorizationLDLTTPP) return;
  const auto release = OptionsOf(factored.symbolicFactorization).release;
  for (auto* block : StorageOf<SymmetricFactorStorage<T>>(factored).supernodeBlocks) {
    // A block inside the storage is not an allocation of its own and must not be passed to
    // release.
    if (!block->isApart()) continue;
    // The tail lies inside the block, so delayedColumns has to be read and released before the
    // block itself goes.
    if (block->tail().delayedColumns) release(block->tail().delayedColumns);
    release(block);
  }
}

#define NORV_INSTANTIATE(T, Suffix)                                                             \
  template void LayoutSymmetricFactorStorage(NorvOpaqueFactorization<T>&, const NorvMatrix<T>&, \
                                             const NorvNumericFactorOptions&, void*);           \
  template void ReleaseGrownSymmetricBlocks(const NorvOpaqueFactorization<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
