// The numeric storage of an LU factorization: one block, sized by the analysis.
//
//   header | coupling values | block pivots | counts | scaling | block pointers | tail
//
// The tail has room for the block of every supernode as long as no pivot is delayed. Blocks are
// carved from it in supernode order; one that no longer fits is allocated apart.
#pragma once

#include "core/attributes.h"
#include "core/handle.h"

#include <cstddef>
#include <cstdint>

namespace norv {

// The head of a supernode's factors. What follows it is described by LUFront.
struct LUSupernodeBlock {
  uint64_t allocationBytes = 0;  // 0 if the block lies in the tail.
};

// Bare pointers, because the stated factor size leaves the header no room for lengths.
template <Element T>
struct LUFactorStorage : FactorStorageHeader {
  // It is always the stored arrays that are factored, and the handles keep the view bits of the
  // first matrix. If a refactorization brings the other kind of complex transpose, those bits apply
  // to the conjugate of the factor.
  bool firstMatrixWasConjugated = false;
  bool standsForConjugate = false;

  T* couplingValues = nullptr;     // One block for each entry of the coupling part.
  int32_t* blockPivots = nullptr;  // The interchanges of each singleton, if blockSize > 1.

  // By supernode, for threshold pivoting only.
  int32_t* eliminatedCounts = nullptr;
  int32_t* inheritedDelayedCounts = nullptr;
  int32_t* extraRowCounts = nullptr;
  int32_t* extraColumnCounts = nullptr;

  // By scalar position. Both or neither.
  Real<T>* rowScaling = nullptr;
  Real<T>* columnScaling = nullptr;

  LUSupernodeBlock** supernodeBlocks = nullptr;  // NULL until the supernode is first factored.
  std::byte* tailStart = nullptr;
  uint64_t tailBytes = 0;

  // To be called for every matrix that is factored into the storage.
  void noteViewOf(const NorvMatrix<T>& matrix) {
    standsForConjugate = IsConjugated(matrix.structure.attributes) != firstMatrixWasConjugated;
  }

  // Judged by address: a carved block may have been overwritten, head and all.
  bool isInTail(const LUSupernodeBlock* block) const {
    return uintptr_t(block) - uintptr_t(tailStart) < tailBytes;
  }
};

// Completes a handle that holds only its analysis, laying the storage out in factorStorage or, if
// that is NULL, in a new block. If none can be had it reports, and numericData stays NULL.
template <Element T>
void InitLUFactorStorage(NorvOpaqueFactorization<T>& factored, const NorvMatrix<T>& matrix,
                         const NorvNumericFactorOptions& options, void* factorStorage);

template <Element T>
void ReleaseGrownLUBlocks(const NorvOpaqueFactorization<T>& factored);

}  // namespace norv
