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

  Allocation descriptor =
      AllocateOrReport(symbolic_.options, extras * 5 + 32 + sizeof(LUContributionBlock<T>));
  if (!descriptor) return false;
  LUContributionBlock<T>& block = InitContributionBlock(front, Carver(descriptor));
  blocks_[front.supernode] = static_cast<LUContributionBlock<T>*>(descriptor.detach());

  block.values = AllocateOrReport(symbolic_.options, CheckedSize(rows) * columns * sizeof(T));
  if (!block.values) return false;
  front.contribution = {static_cast<T*>(block.values.data()), rows, columns};
  std::fill_n(front.contribution.data(), int64_t{rows} * columns, T(0));
  return true;
}

template <Element T>
void LUContributionTable<T>::release(int s) {
  std::destroy_at(blocks_[s]);
  symbolic_.options.release(std::exchange(blocks_[s], nullptr));
}

#define NORV_INSTANTIATE(T, Suffix) template class LUContributionTable<T>;
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
