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
// only the columns of L remain; those of a supernode that grew may lie in two groups:
//
//     in place  apart
//   +---------+
//   | \       |         The first group has all the rows, the second those from its first column
//   |   \     +------+  down. Either group may be empty.
//   |     \   | \     |
//   |         |   \   |
//   +---------+------+
#pragma once

#include "core/handle.h"
#include "dense/matrix_view.h"
#include "symbolic/symmetric/record.h"
#include "symmetric/ldlt/block_diagonal.h"
#include "symmetric/storage.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace norv {

template <Element T>
class SupernodeView {
 public:
  // A block whose first columnsInPlace columns of L lie at the start of inPlace's content instead.
  SupernodeView(NorvFactorizationType type, SymmetricSupernodeBlock* block, int width,
                int eliminated, std::span<const int32_t> rowsBelow,
                SymmetricSupernodeBlock* inPlace = nullptr, int columnsInPlace = 0)
      : pivots_(reinterpret_cast<int32_t*>(block->content())),
        data_(reinterpret_cast<T*>(reinterpret_cast<std::byte*>(block) +
                                   SupernodeValuesOffset<T>(type, width))),
        inPlace_(inPlace ? reinterpret_cast<T*>(inPlace->content()) : nullptr),
        rowsBelow_(rowsBelow),
        width_(width),
        eliminated_(eliminated),
        columnsInPlace_(columnsInPlace),
        hasPairs_(HasDiagonalPairs(type)) {}

  int rows() const { return width_ + int(rowsBelow_.size()); }
  int width() const { return width_; }
  int eliminated() const { return eliminated_; }

  // All the columns, while they are still in one piece: until the parent has taken the delayed
  // ones.
  MatrixView<T> values() const {
    assert(columnsInPlace_ == 0);
    return {data_, rows(), width_};
  }

  // The eliminated columns of values(). In LDL^H their diagonal stands for ones, whatever it holds.
  MatrixView<T> factorColumns() const { return values().columnBlock(0, eliminated_); }

  // Calls visit(first, l) for each group of the eliminated columns, whatever their place: l holds
  // columns first, first + 1, ... of L, from row `first` down. In order, or else from the last.
  void forEachFactorGroup(bool fromLast, auto visit) const {
    const int inPlace = std::min(columnsInPlace_, eliminated_);
    const auto first = [&] {
      if (inPlace > 0) visit(0, MatrixView<T>(inPlace_, rows(), inPlace));
    };
    const auto second = [&] {
      if (eliminated_ > inPlace)
        visit(inPlace, MatrixView<T>(data_, rows() - inPlace, eliminated_ - inPlace));
    };
    fromLast ? (second(), first()) : (first(), second());
  }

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
  T* inPlace_;
  std::span<const int32_t> rowsBelow_;
  int width_;
  int eliminated_;
  int columnsInPlace_;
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
    SymmetricSupernodeBlock* const block = storage.supernodeBlocks[s];
    const int ownWidth = symbolic.widthOf(s);
    const std::span<const int32_t> rowsBelow = symbolic.rowsOf(s).subspan(ownWidth);
    const int width = ownWidth + storage.inheritedDelayedCounts[s];
    if (!block->isApart()) return {type, block, width, storage.eliminatedCounts[s], rowsBelow};
    const SymmetricSupernodeBlock::Tail& tail = block->tail();
    return {type,
            block,
            width,
            storage.eliminatedCounts[s],
            rowsBelow,
            tail.laidOut,
            int(tail.columnsInPlace)};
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
    return view(block->isApart() ? block->tail().laidOut : block, s, 0, symbolic.widthOf(s));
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
