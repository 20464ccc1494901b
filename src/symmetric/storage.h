// The numeric factor of Cholesky and LDL^H, laid out in one block of memory:
//
//   header | supernodeBlocks | scaling | block 0 | block 1 | ... | the two arrays of counts
//
// Each supernode's block is laid out as
//
//   head | pivotIndices | diagonalPairs | values, column by column
//
// where all but the values depend on the width alone.
//
// Only threshold pivoting delays columns. A supernode that inherits some outgrows its place, and is
// factored in a block of its own from the allocate callback. Then its columns go where they are
// stored for good, and that block is released:
//
//   columns of L      as many as fit into the place that the layout gave the supernode, and the
//                     rest in a block apart, after pivotIndices and diagonalPairs
//   delayed columns   with the rows that they keep, in a block apart that the parent releases as
//                     soon as it has copied them into its own
//
// So each delayed column is stored once, in the supernode that has it as a candidate, and the
// stated memory holds as much of L as it can. A root keeps the block that it was factored in.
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
struct SymmetricSupernodeBlock {
  // Ends every block apart.
  struct Tail {
    SymmetricSupernodeBlock* laidOut;  // The supernode's place in the storage.
    std::byte* delayedColumns;         // Until the parent has taken them; else NULL.
    int64_t columnsInPlace;            // Of L, at the start of laidOut's content.
  };

  uint64_t allocationBytes = 0;  // 0 for a block that lies inside the storage.

  bool isApart() const { return allocationBytes != 0; }

  // The room for the content. Only for a block apart.
  size_t capacity() const { return allocationBytes - sizeof(Tail); }

  Tail& tail() { return *reinterpret_cast<Tail*>(reinterpret_cast<std::byte*>(this) + capacity()); }

  std::byte* content() { return reinterpret_cast<std::byte*>(this + 1); }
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

// What to allocate for a block apart whose content ends `bytes` from its start.
inline CheckedSize BytesApart(CheckedSize bytes) {
  constexpr size_t kWord = alignof(SymmetricSupernodeBlock::Tail);
  if (bytes.overflowed()) return bytes;
  return CheckedSize((bytes.value() + kWord - 1) / kWord * kWord +
                     sizeof(SymmetricSupernodeBlock::Tail));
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

// Whether a supernode's block is the one that the layout placed, told from its address alone and
// so without touching it: those lie between the header and the counts, which come last. Only under
// threshold pivoting.
template <Element T>
bool LiesInStorage(const SymmetricFactorStorage<T>& storage, const SymmetricSupernodeBlock* block) {
  const auto address = reinterpret_cast<uintptr_t>(block);
  return reinterpret_cast<uintptr_t>(&storage) < address &&
         address < reinterpret_cast<uintptr_t>(storage.inheritedDelayedCounts.data());
}

// Completes a handle that so far holds only its analysis, with a storage laid out in factorStorage
// or, if that is NULL, in a new block. If that fails it reports, and numericData stays NULL.
template <Element T>
void LayoutSymmetricFactorStorage(NorvOpaqueFactorization<T>& factored, const NorvMatrix<T>& matrix,
                                  const NorvNumericFactorOptions& options, void* factorStorage);

template <Element T>
void ReleaseGrownSymmetricBlocks(const NorvOpaqueFactorization<T>& factored);

}  // namespace norv
