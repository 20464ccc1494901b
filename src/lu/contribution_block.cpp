/*
 * Manages the storage of contribution blocks from creation to release. create() allocates a
 * descriptor and then the values, keepDelayed() adds a packed copy of the refused candidates, and
 * LUPassedOn lays views over both for the consumer. The table holds the descriptors by supernode,
 * and its destructor releases those still present.
 */
#include "lu/contribution_block.h"

#include "core/reported_allocation.h"

#include <memory>
#include <new>
#include <utility>

namespace norv {
namespace {

// The descriptor comes first in its allocation, and its flags and tags follow.
template <Element T>
LUContributionBlock<T>& InitContributionBlock(const LUFront<T>& front, Carver carve) {
  auto& block = *new (carve.take<LUContributionBlock<T>>(1).data()) LUContributionBlock<T>;
  block.shared = front.hasExtraIndices();
  for (const LUAxis axis : kLUAxes) {
    block[axis].remaining.store(front[axis].size() - front.pivotCount, std::memory_order_relaxed);
    // Zero flags mean that no slice has taken an index yet. The tags stay unset until the caller
    // of create() writes them.
    block[axis].extraFlags = carve.takeFilled<uint8_t>(front[axis].extraCount, 0);
    block[axis].extraTags = carve.take<int32_t>(front[axis].extraCount);
  }
  return block;
}

}  // namespace

template <Element T>
LUContributionTable<T>::LUContributionTable(Carver& carve, const LUSymbolicRecord& symbolic)
    : symbolic_(symbolic),
      blocks_(carve.takeFilled<LUContributionBlock<T>*>(symbolic.supernodeCount, nullptr)) {}

template <Element T>
LUContributionTable<T>::~LUContributionTable() {
  for (int s = 0; s < symbolic_.supernodeCount; ++s) {
    if (blocks_[s]) release(s);
  }
}

template <Element T>
bool LUContributionTable<T>::create(LUFront<T>& front) {
  const int rows = front.rowCount() - front.pivotCount;
  const int columns = front.columnCount() - front.pivotCount;
  const CheckedSize extras = CheckedSize(front.rows.extraCount) + front.columns.extraCount;

  // Each extra index needs five bytes, one for its flag and four for its tag: 3 extra rows and 2
  // extra columns take 25.
  Allocation descriptor =
      AllocateOrReport(symbolic_.options, extras * 5 + 32 + sizeof(LUContributionBlock<T>));
  if (!descriptor) return false;
  LUContributionBlock<T>& block = InitContributionBlock(front, Carver(descriptor));
  // The table takes over the descriptor before the values are allocated, so if that second step
  // fails, the destructor still finds the block and releases it.
  blocks_[front.supernode] = static_cast<LUContributionBlock<T>*>(descriptor.detach());

  block.values = AllocateOrReport(symbolic_.options, CheckedSize(rows) * columns * sizeof(T));
  if (!block.values) return false;
  front.contribution = {static_cast<T*>(block.values.data()), rows, columns};
  // The kernel's final product is added to what is already here, so the block has to start from
  // zero.
  std::fill_n(front.contribution.data(), int64_t{rows} * columns, T(0));
  return true;
}

template <Element T>
bool LUContributionTable<T>::keepDelayed(const LUFront<T>& front) {
  const int e = front.eliminatedCount;
  const int d = front.delayedCount();
  // With 10 rows, 9 columns, 4 candidates and 2 eliminated, d is 2: the columns take 8 x 2 = 16
  // elements and the rows 5 x 2 = 10. create() must have succeeded for this supernode first.
  const MatrixView<T> columns = front.lower.block(e, e, front.rowCount() - e, d);
  const MatrixView<T> rows = front.upper.columnBlock(e, d);
  LUContributionBlock<T>& block = *blocks_[front.supernode];
  block.delayed = AllocateOrReport(symbolic_.options,
                                   (CheckedSize(columns.rows()) + rows.rows()) * d * sizeof(T));
  if (!block.delayed) return false;
  T* to = static_cast<T*>(block.delayed.data());
  for (int j = 0; j < d; ++j) to = std::ranges::copy(columns.column(j), to).out;
  for (int j = 0; j < d; ++j) to = std::ranges::copy(rows.column(j), to).out;
  return true;
}

template <Element T>
LUPassedOn<T>::LUPassedOn(const LUFront<T>& source, const LUContributionBlock<T>& block)
    : e_(source.eliminatedCount), k_(source.pivotCount) {
  const int d = k_ - e_;
  T* const delayed = static_cast<T*>(block.delayed.data());
  delayedColumns_ = {delayed, source.rowCount() - e_, d};
  // The offset repeats the packing order of keepDelayed(), so the two must change together. In an
  // example with 8 rows below and d = 2, the delayed rows begin at element 16.
  delayedRows_ = {delayed + int64_t{d} * delayedColumns_.rows(), source.columnCount() - k_, d};
  contribution_ = {static_cast<T*>(block.values.data()), source.rowCount() - k_,
                   source.columnCount() - k_};
}

template <Element T>
void LUContributionTable<T>::release(int s) {
  // The destructor comes first because the block's own allocations are members inside the storage
  // given back next. Clearing the table entry keeps the block from being released twice.
  std::destroy_at(blocks_[s]);
  symbolic_.options.release(std::exchange(blocks_[s], nullptr));
}

#define NORV_INSTANTIATE(T, Suffix)      \
  template class LUContributionTable<T>; \
  template class LUPassedOn<T>;
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
