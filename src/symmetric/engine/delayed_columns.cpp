// The grown block, for two children that delay columns:
//
//             own   first second
//           +-----+
//   own     | \   |
//           +-----+-----+
//   first   |  *  | \   |            A child's rows that are own columns of the parent would lie
//           +-----+-----+-----+      above the diagonal, and are mirrored into the parts marked *.
//   second  |  *  |  0  | \   |
//           +-----+-----+-----+
//   below   |     |     |     |
//           +-----+-----+-----+

#include "symmetric/engine/delayed_columns.h"

#include "core/allocation.h"

#include <algorithm>
#include <new>
#include <utility>

namespace norv {
namespace {

template <Element T>
int CountDelayedByChildren(const SymmetricFactor<T>& factor, int s) {
  int count = 0;
  for (const int c : factor.symbolic.childrenOf(s)) {
    const SupernodeView<T> child = factor.node(c);
    count += child.width() - child.eliminated();
  }
  return count;
}

// Also fills the rest of `grown` with zeros.
template <Element T>
void CopyOwnColumns(const SupernodeView<T>& own, const SupernodeView<T>& grown) {
  std::ranges::copy(own.pivotIndices(), grown.pivotIndices().begin());
  for (int j = 0; j < own.width(); ++j) {
    const std::span<const T> from = own.values().column(j);
    auto to = std::ranges::copy(from.first(own.width()), grown.values().column(j).begin()).out;
    to = std::fill_n(to, grown.width() - own.width(), T{});
    std::ranges::copy(from.subspan(own.width()), to);
  }
  grown.values().trailing(0, own.width()).fill(T{});
}

// Copies the child's delayed columns to those from `first` on, and returns their number. rowMap
// gives the row of `grown` for each of the child's rows below.
template <Element T>
int CopyDelayedColumns(const SupernodeView<T>& child, const SupernodeView<T>& grown, int first,
                       std::span<const int32_t> rowMap) {
  const int count = child.width() - child.eliminated();
  const auto [diagonal, below] =
      child.values().trailing(child.eliminated(), child.eliminated()).splitRows(count);
  const MatrixView<T> values = grown.values();
  for (int j = 0; j < count; ++j) {
    const int column = first + j;
    grown.pivotIndices()[column] = child.pivotIndices()[child.eliminated() + j];
    for (int i = j; i < count; ++i) values(first + i, column) = diagonal(i, j);
    for (int i = 0; i < below.rows(); ++i) {
      const int row = rowMap[child.rowsBelow()[i]];
      if (row < column) {
        values(column, row) = Conj(below(i, j));
      } else {
        values(row, column) = below(i, j);
      }
    }
  }
  return count;
}

// Gives supernode s a block apart of at least `bytes`, or none if that is 0. A block apart from an
// earlier factorization serves again if it is large enough.
template <Element T>
bool PlaceSupernodeBlock(const SymmetricFactor<T>& factor, int s, CheckedSize bytes) {
  SymmetricSupernodeBlock*& place = factor.storage.supernodeBlocks[s];
  if (place->isApart()) {
    if (bytes != 0 && bytes <= place->capacity()) return true;
    factor.symbolic.options.release(std::exchange(place, place->laidOut()));
  }
  if (bytes == 0) return true;

  Allocation block(factor.symbolic.options, BytesApart(bytes));
  if (!block) return false;
  SymmetricSupernodeBlock* const laidOut = place;
  place = new (block.detach()) SymmetricSupernodeBlock{block.size()};
  place->laidOut() = laidOut;
  return true;
}

}  // namespace

template <Element T>
bool GrowSupernodeBlock(const SymmetricFactor<T>& factor, int s, std::span<int32_t> rowMap) {
  const int inherited = factor.storage.inheritedDelayedCounts[s] =
      CountDelayedByChildren(factor, s);
  const SupernodeView<T> own = factor.laidOutNode(s);
  const CheckedSize bytes =
      inherited == 0 ? CheckedSize(0)
                     : SupernodeBlockBytes<T>(factor.type, own.rows() + inherited,
                                              own.width() + inherited, own.width() + inherited);
  if (!PlaceSupernodeBlock(factor, s, bytes)) return false;

  const SupernodeView<T> grown = factor.widenedNode(s, inherited);
  if (inherited > 0) {
    CopyOwnColumns(own, grown);
    for (int r = 0; r < own.rows(); ++r)
      rowMap[own.matrixRow(r)] = r < own.width() ? r : r + inherited;
  }
  int next = own.width();
  for (const int c : factor.symbolic.childrenOf(s)) {
    next += CopyDelayedColumns(factor.node(c), grown, next, rowMap);
    if (!KeepOnlyFactorColumns(factor, c)) return false;
  }
  return true;
}

template <Element T>
bool KeepOnlyFactorColumns(const SymmetricFactor<T>& factor, int s) {
  SymmetricSupernodeBlock*& place = factor.storage.supernodeBlocks[s];
  if (!place->isApart()) return true;
  const SupernodeView<T> node = factor.node(s);
  const SupernodeView<T> laidOut = factor.laidOutNode(s);
  const CheckedSize kept =
      SupernodeBlockBytes<T>(factor.type, node.rows(), node.width(), node.eliminated());

  SymmetricSupernodeBlock* target = place->laidOut();
  if (kept >
      SupernodeBlockBytes<T>(factor.type, laidOut.rows(), laidOut.width(), laidOut.width())) {
    if (BytesApart(kept) >= place->allocationBytes) return true;
    Allocation block(factor.symbolic.options, BytesApart(kept));
    if (!block) return false;
    target = new (block.detach()) SymmetricSupernodeBlock{block.size()};
    target->laidOut() = place->laidOut();
  }
  const auto contentOf = [](SymmetricSupernodeBlock* b) {
    return reinterpret_cast<std::byte*>(b + 1);
  };
  std::copy_n(contentOf(place), kept.value() - sizeof(SymmetricSupernodeBlock), contentOf(target));
  factor.symbolic.options.release(std::exchange(place, target));
  return true;
}

#define NORV_INSTANTIATE(T, Suffix)                                                     \
  template bool GrowSupernodeBlock(const SymmetricFactor<T>&, int, std::span<int32_t>); \
  template bool KeepOnlyFactorColumns(const SymmetricFactor<T>&, int);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
