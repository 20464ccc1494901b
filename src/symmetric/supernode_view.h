// The geometry of a supernode's block, for everybody who factors it or solves with it.
//
//                  eliminated  delayed
//                 +----------+---------+
//   pivotIndices  | one per column     |
//   diagonalPairs | two per column     |  only with pivoting
//                 +----------+---------+
//                 | \        .         |
//                 |    L11   .         |  width rows, which stand for pivotIndices
//                 | . . . . . \        |
//   values        +--------------------+
//                 |    L21   .         |  the rows below, which stand for rowsBelow
//                 +----------+---------+
//
// The width is that of the analysis plus the columns inherited from the children. The columns that
// find no pivot here come last, and are columns of the parent too. Once the parent has taken them,
// only factorColumns() remain: the rows of L for them do not.
#pragma once

#include "core/handle.h"
#include "dense/matrix_view.h"
#include "symbolic/symmetric/record.h"
#include "symmetric/ldlt/block_diagonal.h"
#include "symmetric/storage.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace norv {

template <Element T>
class SupernodeView {
 public:
  SupernodeView(NorvFactorizationType type, SymmetricSupernodeBlock* block, int width,
                int eliminated, std::span<const int32_t> rowsBelow)
      : pivots_(reinterpret_cast<int32_t*>(block + 1)),
        data_(reinterpret_cast<T*>(reinterpret_cast<std::byte*>(block) +
                                   SupernodeValuesOffset<T>(type, width))),
        rowsBelow_(rowsBelow),
        width_(width),
        eliminated_(eliminated),
        hasPairs_(HasDiagonalPairs(type)) {}

  int rows() const { return width_ + int(rowsBelow_.size()); }
  int width() const { return width_; }
  int eliminated() const { return eliminated_; }

  // All the columns, while the delayed ones are still there.
  MatrixView<T> values() const { return {data_, rows(), width_}; }

  // The eliminated columns of values(). In LDL^H their diagonal stands for ones, whatever it holds.
  MatrixView<T> factorColumns() const { return values().columnBlock(0, eliminated_); }

  std::span<T> diagonalPairs() const {
    return {data_ - (hasPairs_ ? 2 * width_ : 0), hasPairs_ ? 2 * size_t(width_) : 0};
  }

  // D, over the eliminated columns. Not for Cholesky.
  BlockDiagonal<T> diagonal() const {
    return hasPairs_ ? BlockDiagonal<T>::InPairs(diagonalPairs(), eliminated_)
                     : BlockDiagonal<T>::OnDiagonalOf(values());
  }

  // The matrix index of each column, in the order of elimination.
  std::span<int32_t> pivotIndices() const { return {pivots_, size_t(width_)}; }

  // The matrix indices of the rows from width() on, in factor order.
  std::span<const int32_t> rowsBelow() const { return rowsBelow_; }

  int32_t matrixRow(int r) const { return r < width_ ? pivotIndices()[r] : rowsBelow_[r - width_]; }

  // Calls visit(r, matrixRow(r)) for first <= r < last.
  void forEachRow(int first, int last, auto visit) const {
    const std::span<const int32_t> pivots = pivotIndices();
    for (int r = first; r < std::min(last, width_); ++r) visit(r, pivots[r]);
    for (int r = std::max(first, width_); r < last; ++r) visit(r, rowsBelow_[r - width_]);
  }

 private:
  int32_t* pivots_;
  T* data_;
  std::span<const int32_t> rowsBelow_;
  int width_;
  int eliminated_;
  bool hasPairs_;
};

// What lies behind a handle of the symmetric family that has a storage.
template <Element T>
struct SymmetricFactor {
  explicit SymmetricFactor(const NorvOpaqueFactorization<T>& factored)
      : type(factored.symbolicFactorization.factorizationType),
        symbolic(RecordOf<SymmetricSymbolicRecord>(factored.symbolicFactorization)),
        storage(StorageOf<SymmetricFactorStorage<T>>(factored)) {}

  bool isCholesky() const { return type == NorvFactorizationLLT; }
  bool delaysPivots() const { return type == NorvFactorizationLDLTTPP; }
  CBLAS_DIAG diagonalOfL() const { return isCholesky() ? CblasNonUnit : CblasUnit; }

  // Supernode s, once it has been factored.
  SupernodeView<T> node(int s) const {
    if (!delaysPivots()) return widenedNode(s, 0);
    return view(storage.supernodeBlocks[s], s, storage.inheritedDelayedCounts[s],
                storage.eliminatedCounts[s]);
  }

  // Supernode s before that, when all its columns are still candidates, after it has taken in the
  // columns delayed by its children.
  SupernodeView<T> widenedNode(int s, int inherited) const {
    return view(storage.supernodeBlocks[s], s, inherited, symbolic.widthOf(s) + inherited);
  }

  // Supernode s as the analysis shaped it, in the place that the layout gave it. There its
  // descendants add their updates and the matrix its entries, before it takes in any column.
  SupernodeView<T> laidOutNode(int s) const {
    SymmetricSupernodeBlock* const block = storage.supernodeBlocks[s];
    return view(block->isApart() ? block->laidOut() : block, s, 0, symbolic.widthOf(s));
  }

  const NorvFactorizationType type;
  const SymmetricSymbolicRecord& symbolic;
  SymmetricFactorStorage<T>& storage;

 private:
  SupernodeView<T> view(SymmetricSupernodeBlock* block, int s, int inherited,
                        int eliminated) const {
    const int ownWidth = symbolic.widthOf(s);
    return {type, block, ownWidth + inherited, eliminated, symbolic.rowsOf(s).subspan(ownWidth)};
  }
};

}  // namespace norv
