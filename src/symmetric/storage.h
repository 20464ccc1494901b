// The numeric factor of Cholesky and LDL^H, laid out in one block of memory:
//
//   header | supernodeBlocks | scaling | block 0 | block 1 | ... | the two arrays of counts
//
// Each supernode's block is laid out as
//
//   head | pivotIndices | diagonalPairs | values, column by column
//
// where all but the values depend on the width alone. So the first columns of a block, with what
// precedes them, make a block of their own.
//
// Only threshold pivoting delays columns. A supernode that inherits some outgrows its place, and
// moves to a block of its own from the allocate callback. Once its parent has taken the columns
// that it could not eliminate, it keeps only the columns of L: back in its place if they fit there,
// otherwise in a block apart of just their size. So each delayed column is stored once, in the
// supernode that has it as a candidate, until the one that eliminates it.
#pragma once

#include "core/checked_size.h"
#include "core/handle.h"
#include "dense/element.h"
#include "symbolic/symmetric/sizes.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace norv {

inline bool Equilibrates(NorvFactorizationType type, const NorvNumericFactorOptions& options) {
  return options.scalingMode == NorvScalingModeEquilibrate ||
         (options.scalingMode == NorvScalingModeDefault && type != NorvFactorizationLLT);
}

// The head of a supernode's block. What follows it is described by SupernodeView.
//
// A block allocated apart ends with the address of the block that the layout gave its supernode,
// which the supernode uses again whenever it is refactored.
struct SymmetricSupernodeBlock {
  uint64_t allocationBytes = 0;  // 0 for a block that lies inside the storage.

  bool isApart() const { return allocationBytes != 0; }

  // The room for the block's own content. Only for a block apart.
  size_t capacity() const { return allocationBytes - sizeof(SymmetricSupernodeBlock*); }

  SymmetricSupernodeBlock*& laidOut() {
    return *reinterpret_cast<SymmetricSupernodeBlock**>(reinterpret_cast<std::byte*>(this) +
                                                        capacity());
  }
};

// The bytes from the start of a block to its first value. Blocks start at multiples of 8.
template <Element T>
constexpr size_t SupernodeValuesOffset(NorvFactorizationType type, int width) {
  static_assert(alignof(T) <= 8);
  const size_t indices = sizeof(SymmetricSupernodeBlock) + size_t(width) * sizeof(int32_t);
  const size_t pairs = (indices + alignof(T) - 1) / alignof(T) * alignof(T);
  return pairs + (HasDiagonalPairs(type) ? 2 * size_t(width) * sizeof(T) : 0);
}

// A block of `width` columns, of which the first `columns` are stored.
template <Element T>
CheckedSize SupernodeBlockBytes(NorvFactorizationType type, int rows, int width, int columns) {
  return SupernodeValuesOffset<T>(type, width) + CheckedSize(rows) * columns * sizeof(T);
}

// What to allocate for a block apart of `bytes`, its last word included.
inline CheckedSize BytesApart(CheckedSize bytes) {
  constexpr size_t kWord = sizeof(SymmetricSupernodeBlock*);
  return bytes.overflowed() ? bytes
                            : CheckedSize((bytes.value() + kWord - 1) / kWord * kWord + kWord);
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
