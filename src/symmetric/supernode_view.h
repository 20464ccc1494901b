// The geometry of a supernode's block, for everybody who factors it or solves with it.
//
//                  eliminated  delayed
//                 +----------+---------+
//                 | \        .         |
//                 |    L11   .         |  width rows, which stand for pivotIndices
//                 | . . . . . \        |
//   values        +--------------------+
//                 |    L21   .         |  the rows below, which stand for rowsBelow
//                 +----------+---------+
//   diagonalPairs | two per column     |  only with pivoting
//   pivotIndices  | one per column     |
//
// The width is that of the analysis plus the columns inherited from the children. The columns that
// find no pivot here come last, and are columns of the parent too.
#pragma once

#include "core/handle.h"
#include "dense/matrix_view.h"
#include "symbolic/symmetric/record.h"
#include "symmetric/ldlt/block_diagonal.h"
#include "symmetric/storage.h"

#include <cstdint>
#include <span>

namespace norv {

template <Element T>
class SupernodeView {
 public:
  SupernodeView(NorvFactorizationType type, SymmetricSupernodeBlock* block, int width,
                int eliminated, std::span<const int32_t> rowsBelow)
      : data_(reinterpret_cast<T*>(block + 1)),
        rowsBelow_(rowsBelow),
        width_(width),
        eliminated_(eliminated),
        hasPairs_(HasDiagonalPairs(type)) {}

  int rows() const { return width_ + int(rowsBelow_.size()); }
  int width() const { return width_; }
  int eliminated() const { return eliminated_; }

  MatrixView<T> values() const { return {data_, rows(), width_}; }

  // The eliminated columns of values(). In LDL^H their diagonal stands for ones, whatever it holds.
  MatrixView<T> factorColumns() const { return values().columnBlock(0, eliminated_); }

  std::span<T> diagonalPairs() const {
    return {data_ + int64_t{rows()} * width_, hasPairs_ ? 2 * size_t(width_) : 0};
  }

  // D, over the eliminated columns. Not for Cholesky.
  BlockDiagonal<T> diagonal() const {
    return hasPairs_ ? BlockDiagonal<T>::InPairs(diagonalPairs(), eliminated_)
                     : BlockDiagonal<T>::OnDiagonalOf(values());
  }

  // The matrix index of each column, in the order of elimination.
  std::span<int32_t> pivotIndices() const {
    const std::span<T> pairs = diagonalPairs();
    return {reinterpret_cast<int32_t*>(pairs.data() + pairs.size()), size_t(width_)};
  }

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
    return view(s, storage.inheritedDelayedCounts[s], storage.eliminatedCounts[s]);
  }

  // Supernode s before that, when all its columns are still candidates. Until it has taken in the
  // columns delayed by its children, `inherited` is 0.
  SupernodeView<T> widenedNode(int s, int inherited) const {
    return view(s, inherited, symbolic.widthOf(s) + inherited);
  }

  const NorvFactorizationType type;
  const SymmetricSymbolicRecord& symbolic;
  SymmetricFactorStorage<T>& storage;

 private:
  SupernodeView<T> view(int s, int inherited, int eliminated) const {
    const int ownWidth = symbolic.widthOf(s);
    return {type, storage.supernodeBlocks[s], ownWidth + inherited, eliminated,
            symbolic.rowsOf(s).subspan(ownWidth)};
  }
};

}  // namespace norv
