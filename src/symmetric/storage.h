// The numeric factor of Cholesky and LDL^H, laid out in one block of memory:
//
//   header | supernodeBlocks | scaling | block 0 | block 1 | ... | the two arrays of counts
//
// Only threshold pivoting delays columns. A supernode that inherits some outgrows its place, and
// moves to a block of its own from the allocate callback.
#pragma once

#include "core/checked_size.h"
#include "core/handle.h"
#include "dense/element.h"
#include "symbolic/symmetric/sizes.h"

#include <cstdint>
#include <span>

namespace norv {

inline bool Equilibrates(NorvFactorizationType type, const NorvNumericFactorOptions& options) {
  return options.scalingMode == NorvScalingModeEquilibrate ||
         (options.scalingMode == NorvScalingModeDefault && type != NorvFactorizationLLT);
}

// The head of a supernode's block. What follows it is described by SupernodeView.
struct SymmetricSupernodeBlock {
  uint64_t allocationBytes = 0;  // 0 for a block that lies inside the storage.
};

template <Element T>
CheckedSize SupernodeBlockBytes(NorvFactorizationType type, int rows, int width) {
  const CheckedSize elementsPerColumn = CheckedSize(rows) + (HasDiagonalPairs(type) ? 2 : 0);
  return (elementsPerColumn * sizeof(T) + sizeof(int32_t)) * width +
         sizeof(SymmetricSupernodeBlock);
}

template <Element T>
struct SymmetricFactorStorage : FactorStorageHeader {
  std::span<SymmetricSupernodeBlock*> supernodeBlocks = {};

  // By supernode; empty unless the pivoting is by threshold.
  std::span<int32_t> inheritedDelayedCounts = {};
  std::span<int32_t> eliminatedCounts = {};

  // S A S is what is factored. By matrix index; empty if the factorization is unscaled.
  std::span<Real<T>> scaling = {};

  // The inertia, counted only under threshold pivoting.
  int32_t positivePivots = 0;
  int32_t zeroPivots = 0;
  int32_t negativePivots = 0;
};

// Completes a handle that so far holds only its analysis, with a storage laid out in factorStorage
// or, if that is NULL, in a new block. If that fails it reports, and numericData stays NULL.
template <Element T>
void LayoutSymmetricFactorStorage(NorvOpaqueFactorization<T>& factored, const NorvMatrix<T>& matrix,
                                  const NorvNumericFactorOptions& options, void* factorStorage);

template <Element T>
void ReleaseGrownSymmetricBlocks(const NorvOpaqueFactorization<T>& factored);

}  // namespace norv
