// An LU factorization seen as a whole: the analysis and the storage that give each other meaning.
#pragma once

#include "core/checked_size.h"
#include "core/handle.h"
#include "core/sparse_matrix.h"
#include "lu/front.h"
#include "lu/storage.h"
#include "symbolic/lu/record.h"

#include <span>

namespace norv {

template <Element T>
struct LUFactor {
  explicit LUFactor(const NorvOpaqueFactorization<T>& factored)
      : symbolic(RecordOf<LUSymbolicRecord>(factored.symbolicFactorization)),
        storage(StorageOf<LUFactorStorage<T>>(factored)),
        type(factored.symbolicFactorization.factorizationType),
        blockSize(factored.symbolicFactorization.blockSize) {}

  bool permutes() const { return type != NorvFactorizationLUNoPivoting; }
  bool delaysPivots() const { return type == NorvFactorizationLUThresholdPivoting; }
  ErrorFrame errors() const { return ErrorFrame(symbolic.options.errorHandler); }

  // The front of a supernode without its arrays.
  LUFront<T> shape(int s) const { return shape(s, delaysPivots()); }

  // The block of its front as the analysis foresaw it, with no pivot delayed.
  CheckedSize analysedBytes(int s) const { return workingBytes(shape(s, false)); }

  // A block that holds the L and U of `pivots` pivots: the candidates while the front is worked on,
  // and the eliminated ones once it is factored.
  CheckedSize blockBytes(const LUFront<T>& front, int pivots) const {
    const int64_t indices = permutes() ? 2 * int64_t{front.pivotCount} + front.rows.extraCount +
                                             front.columns.extraCount
                                       : 0;
    return CheckedSize(pivots) * (front.rowCount() - pivots + front.columnCount()) * sizeof(T) +
           indices * sizeof(int32_t) + sizeof(LUSupernodeBlock);
  }
  CheckedSize workingBytes(const LUFront<T>& front) const {
    return blockBytes(front, front.pivotCount);
  }
  CheckedSize factoredBytes(const LUFront<T>& front) const {
    return blockBytes(front, front.eliminatedCount);
  }

  // Points a shape at the arrays in a block, as they lie while it is worked on (pivots = k) or once
  // it is factored (pivots = e).
  void locate(LUFront<T>& front, LUSupernodeBlock* block, int pivots) const {
    const int k = front.pivotCount;
    const auto end = [](MatrixView<T> part) {
      return part.data() + part.stride() * part.columns();
    };
    front.lower = {reinterpret_cast<T*>(block + 1), front.rowCount(), pivots};
    front.upperInDelayed = {end(front.lower), pivots, k - pivots};
    front.upper = {end(front.upperInDelayed), front.columnCount() - k, pivots};
    if (!permutes()) return;
    front.rows.permutation = {reinterpret_cast<int32_t*>(end(front.upper)),
                              size_t(k + front.rows.extraCount)};
    front.columns.permutation = {std::to_address(front.rows.permutation.end()),
                                 size_t(k + front.columns.extraCount)};
  }

  // The front of a supernode that has been factored: its block keeps only the factors.
  LUFront<T> front(int s) const {
    LUFront<T> result = shape(s);
    locate(result, storage.supernodeBlocks[s], result.eliminatedCount);
    return result;
  }

  // The factor is that of the matrix with every element scaled like this, by its two indices.
  T scaled(T value, int row, int column) const {
    if (!storage.rowScaling) return value;
    return storage.rowScaling[row] * value * storage.columnScaling[column];
  }

  // Calls put(i, j, scaled element) for a stored block of the matrix, given its two positions.
  // `side` is the block size, perhaps as a constant.
  void readBlock(const NorvMatrix<T>& matrix, int64_t entry, int row, int column, auto side,
                 auto put) const {
    const MatrixView<T> block = BlockAt(matrix.values, entry, side);
    for (int j = 0; j < side; ++j) {
      for (int i = 0; i < side; ++i)
        put(i, j, scaled(block(i, j), row * side + i, column * side + j));
    }
  }

  MatrixView<T> couplingBlock(int64_t entry) const {
    return BlockAt(storage.couplingValues, entry, blockSize);
  }

  // The reciprocal of a singleton pivot, or with blockSize > 1 what Getrf made of it.
  MatrixView<T> singletonBlock(int position) const {
    return couplingBlock(symbolic.couplingColumnStart[position]);
  }
  std::span<int32_t> singletonPivots(int position) const {
    const int number = position - (position < symbolic.middleBegin() ? 0 : symbolic.middleCount());
    return {storage.blockPivots + number * blockSize, size_t(blockSize)};
  }

  const LUSymbolicRecord& symbolic;
  LUFactorStorage<T>& storage;
  NorvFactorizationType type;
  int blockSize;

 private:
  LUFront<T> shape(int s, bool withDelays) const {
    const auto stored = [&](const int32_t* counts) { return withDelays ? counts[s] : 0; };
    const int first = symbolic.supernodeStart[s] * blockSize;
    const int inherited = stored(storage.inheritedDelayedCounts);
    const int k = symbolic.width(s) * blockSize + inherited;
    return {{{first, k, blockSize, stored(storage.extraRowCounts), symbolic.lowerRows(s)},
             {first, k, blockSize, stored(storage.extraColumnCounts), symbolic.upperColumns(s)}},
            s,
            k,
            inherited,
            withDelays ? storage.eliminatedCounts[s] : k};
  }
};

}  // namespace norv
