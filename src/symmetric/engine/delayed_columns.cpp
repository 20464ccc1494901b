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
//
// A supernode factored in a block apart settles once it has updated its ancestors: its columns of
// L go to their groups (supernode_view.h), the columns that it delays to a block of their own, and
// the block is released. The parent releases those columns as soon as it has copied them.

#include "symmetric/engine/delayed_columns.h"

#include "core/allocation.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <utility>

namespace norv {
namespace {

template <Element T>
void CopyInto(MatrixView<const T> from, MatrixView<T> to) {
  assert(from.rows() == to.rows() && from.columns() == to.columns());
  for (int j = 0; j < from.columns(); ++j) std::ranges::copy(from.column(j), to.column(j).begin());
}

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

// The columns that a factored supernode passes on to its parent, each from its diagonal down: the
// lower triangle of their diagonal block and their rows below. They lie in the supernode's block,
// or packed in a block of their own, one after the other.
template <Element T>
struct DelayedColumns {
  std::span<int32_t> pivotIndices;
  T* values = nullptr;
  int rows = 0;        // Of the first one.
  int64_t stride = 0;  // 0 when packed.

  int count() const { return int(pivotIndices.size()); }

  std::span<T> column(int j) const {
    const int64_t start =
        stride > 0 ? j * (stride + 1) : j * int64_t{rows} - int64_t{j} * (j - 1) / 2;
    return {values + start, size_t(rows - j)};
  }
};

// Packed, they follow their pivotIndices.
template <Element T>
size_t DelayedValuesOffset(int count) {
  return (size_t(count) * sizeof(int32_t) + alignof(T) - 1) / alignof(T) * alignof(T);
}

template <Element T>
CheckedSize DelayedColumnsBytes(int count, int rows) {
  // The rows below, then the lower triangle.
  const CheckedSize elements = CheckedSize(rows - count) * count + int64_t{count} * (count + 1) / 2;
  return elements * sizeof(T) + DelayedValuesOffset<T>(count);
}

template <Element T>
DelayedColumns<T> DelayedColumnsAt(std::byte* at, int count, int rows) {
  return {{reinterpret_cast<int32_t*>(at), size_t(count)},
          reinterpret_cast<T*>(at + DelayedValuesOffset<T>(count)),
          rows};
}

template <Element T>
DelayedColumns<T> DelayedColumnsOf(const SymmetricFactor<T>& factor, int s) {
  const SupernodeView<T> node = factor.node(s);
  const int e = node.eliminated();
  if (e == node.width()) return {};
  SymmetricSupernodeBlock* const block = factor.storage.supernodeBlocks[s];
  if (block->isApart()) {
    assert(block->tail().delayedColumns);  // Settled in this factorization.
    return DelayedColumnsAt<T>(block->tail().delayedColumns, node.width() - e, node.rows() - e);
  }
  const MatrixView<T> values = node.values().trailing(e, e);
  return {node.pivotIndices().subspan(e), values.data(), values.rows(), values.stride()};
}

// Releases the delayed columns that a block apart still holds.
template <Element T>
void ReleaseDelayedColumns(const SymmetricFactor<T>& factor, SymmetricSupernodeBlock* block) {
  if (block->isApart() && block->tail().delayedColumns)
    factor.symbolic.options.release(std::exchange(block->tail().delayedColumns, nullptr));
}

// Copies the child's delayed columns to those from `first` on, and returns their number. rowMap
// gives the row of `grown` for each of the child's rows below.
template <Element T>
int CopyDelayedColumns(const DelayedColumns<T>& child, std::span<const int32_t> rowsBelow,
                       const SupernodeView<T>& grown, int first, std::span<const int32_t> rowMap) {
  const int count = child.count();
  const MatrixView<T> values = grown.values();
  for (int j = 0; j < count; ++j) {
    const int column = first + j;
    grown.pivotIndices()[column] = child.pivotIndices[j];
    const std::span<const T> from = child.column(j);
    for (int i = j; i < count; ++i) values(first + i, column) = from[i - j];
    const std::span<const T> below = from.subspan(count - j);
    for (size_t i = 0; i < below.size(); ++i) {
      const int row = rowMap[rowsBelow[i]];
      if (row < column) {
        values(column, row) = Conj(below[i]);
      } else {
        values(row, column) = below[i];
      }
    }
  }
  return count;
}

// The content of the block apart in which supernode s takes in `inherited` columns.
template <Element T>
CheckedSize GrownBlockBytes(const SymmetricFactor<T>& factor, int s, int inherited) {
  const SupernodeView<T> own = factor.laidOutNode(s);
  return SupernodeBlockBytes<T>(factor.type, own.rows() + inherited, own.width() + inherited,
                                own.width() + inherited);
}

// Gives supernode s a block apart of at least `bytes` of content, or none if that is 0. A block
// apart from an earlier factorization serves again if it is large enough.
template <Element T>
bool PlaceSupernodeBlock(const SymmetricFactor<T>& factor, int s, CheckedSize bytes) {
  SymmetricSupernodeBlock*& place = factor.storage.supernodeBlocks[s];
  if (place->isApart()) {
    ReleaseDelayedColumns(factor, place);
    if (bytes != 0 && bytes <= place->capacity()) {
      place->tail().columnsInPlace = 0;
      return true;
    }
    factor.symbolic.options.release(std::exchange(place, place->tail().laidOut));
  }
  if (bytes == 0) return true;

  Allocation block(factor.symbolic.options, BytesApart(bytes));
  if (!block) return false;
  SymmetricSupernodeBlock* const laidOut = place;
  place = new (block.detach()) SymmetricSupernodeBlock{block.size()};
  place->tail() = {.laidOut = laidOut, .delayedColumns = nullptr, .columnsInPlace = 0};
  return true;
}

}  // namespace

template <Element T>
bool GrowSupernodeBlock(const SymmetricFactor<T>& factor, int s, std::span<int32_t> rowMap) {
  const int inherited = factor.storage.inheritedDelayedCounts[s] =
      CountDelayedByChildren(factor, s);
  if (!PlaceSupernodeBlock(factor, s,
                           inherited == 0 ? CheckedSize(0) : GrownBlockBytes(factor, s, inherited)))
    return false;
  if (inherited == 0) return true;

  const SupernodeView<T> own = factor.laidOutNode(s);
  const SupernodeView<T> grown = factor.widenedNode(s, inherited);
  CopyOwnColumns(own, grown);
  for (int r = 0; r < own.rows(); ++r)
    rowMap[own.matrixRow(r)] = r < own.width() ? r : r + inherited;
  int next = own.width();
  for (const int c : factor.symbolic.childrenOf(s)) {
    next += CopyDelayedColumns(DelayedColumnsOf(factor, c), factor.node(c).rowsBelow(), grown, next,
                               rowMap);
    ReleaseDelayedColumns(factor, factor.storage.supernodeBlocks[c]);
  }
  return true;
}

template <Element T>
bool SettleSupernodeBlock(const SymmetricFactor<T>& factor, int s) {
  SymmetricSupernodeBlock*& place = factor.storage.supernodeBlocks[s];
  if (!place->isApart() || factor.symbolic.supernodeParent[s] == kNoNode) return true;
  const SupernodeView<T> node = factor.node(s);
  const int rows = node.rows();
  const int eliminated = node.eliminated();
  const int delayed = node.width() - eliminated;

  // How many columns of L fit into the supernode's place.
  const SupernodeView<T> own = factor.laidOutNode(s);
  const size_t room =
      SupernodeBlockBytes<T>(factor.type, own.rows(), own.width(), own.width()).value() -
      sizeof(SymmetricSupernodeBlock);
  const int inPlace = int(std::min<size_t>(eliminated, room / (size_t(rows) * sizeof(T))));

  Allocation rest(factor.symbolic.options,
                  BytesApart(SupernodeBlockBytes<T>(factor.type, rows - inPlace, node.width(),
                                                    eliminated - inPlace)));
  Allocation passedOn;
  if (delayed > 0)
    passedOn =
        Allocation(factor.symbolic.options, DelayedColumnsBytes<T>(delayed, rows - eliminated));
  if (!rest || (delayed > 0 && !passedOn)) return false;

  const MatrixView<T> values = node.values();
  SymmetricSupernodeBlock* const laidOut = place->tail().laidOut;
  auto* const kept = new (rest.detach()) SymmetricSupernodeBlock{rest.size()};
  kept->tail() = {.laidOut = laidOut,
                  .delayedColumns = static_cast<std::byte*>(passedOn.detach()),
                  .columnsInPlace = inPlace};
  std::copy(place->content(), reinterpret_cast<std::byte*>(values.data()), kept->content());
  const SupernodeView<T> settled = {factor.type,      kept,    node.width(), eliminated,
                                    node.rowsBelow(), laidOut, inPlace};
  settled.forEachFactorGroup(false, [&](int first, MatrixView<T> group) {
    CopyInto<T>(values.block(first, first, group.rows(), group.columns()), group);
  });
  if (delayed > 0) {
    const DelayedColumns<T> to =
        DelayedColumnsAt<T>(kept->tail().delayedColumns, delayed, rows - eliminated);
    std::ranges::copy(node.pivotIndices().subspan(eliminated), to.pivotIndices.begin());
    const MatrixView<T> from = values.trailing(eliminated, eliminated);
    for (int j = 0; j < delayed; ++j)
      std::ranges::copy(from.column(j).subspan(j), to.column(j).begin());
  }
  factor.symbolic.options.release(std::exchange(place, kept));
  return true;
}

template <Element T>
void ReleaseBlocksTooSmallToReuse(const SymmetricFactor<T>& factor) {
  for (int s = 0; s < factor.symbolic.supernodeCount; ++s) {
    SymmetricSupernodeBlock*& place = factor.storage.supernodeBlocks[s];
    if (LiesInStorage(factor.storage, place)) continue;  // A first factorization finds only these.
    ReleaseDelayedColumns(factor, place);
    const int inherited = factor.storage.inheritedDelayedCounts[s];
    if (inherited == 0 || GrownBlockBytes(factor, s, inherited) > place->capacity())
      factor.symbolic.options.release(std::exchange(place, place->tail().laidOut));
  }
}

#define NORV_INSTANTIATE(T, Suffix)                                                     \
  template bool GrowSupernodeBlock(const SymmetricFactor<T>&, int, std::span<int32_t>); \
  template bool SettleSupernodeBlock(const SymmetricFactor<T>&, int);                   \
  template void ReleaseBlocksTooSmallToReuse(const SymmetricFactor<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
