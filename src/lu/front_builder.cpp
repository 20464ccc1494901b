#include "lu/front_builder.h"

#include "core/allocation.h"
#include "lu/assembly.h"
#include "lu/kernels.h"

#include <algorithm>
#include <new>
#include <numeric>

namespace norv {
namespace {

// Calls visit(source) for the supernodes whose delayed pivots s inherits.
void ForEachChild(const LUSymbolicRecord& symbolic, int s, auto visit) {
  const EntryRange updates = symbolic.updatesOf(s);
  for (int64_t e = updates.begin; e < updates.end; ++e) {
    if (symbolic.updateKind[e] == LUContributionKind::kWholeBlock) visit(symbolic.updateSource[e]);
  }
}

// No later front could mend a NaN. If all candidates were delayed for it, the fronts would grow
// until the last was the whole matrix.
template <Element T>
bool DelaysNaN(const LUFront<T>& front) {
  for (int j = front.eliminatedCount; j < front.pivotCount; ++j) {
    if (std::ranges::any_of(front.lower.column(j), IsNaN<T>)) return true;
  }
  return false;
}

}  // namespace

template <Element T>
LUFrontBuilder<T>::LUFrontBuilder(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                                  Carver& workspace, Carver tail)
    : factor_(factor),
      symbolic_(factor.symbolic),
      matrix_(matrix),
      tail_(tail),
      blocks_(workspace, symbolic_),
      maps_{{workspace, int(symbolic_.scalarDimension)},
            {workspace, int(symbolic_.scalarDimension)}},
      extra_{{workspace, int(symbolic_.scalarDimension)},
             {workspace, int(symbolic_.scalarDimension)}},
      routes_(workspace.take<LURoute>(symbolic_.scalarDimension)) {}

template <Element T>
std::optional<LUFront<T>> LUFrontBuilder<T>::assemble(int s) {
  if (factor_.delaysPivots()) countDelayedIndices(s);
  LUFront<T> front = factor_.shape(s);
  if (!placeBlock(front)) {
    factor_.errors().report("Failed to allocate additional storage for delayed pivots\n");
    return std::nullopt;
  }
  factor_.locate(front);
  if (factor_.permutes()) writePermutations(front);
  for (const LUAxis axis : kLUAxes) maps_[axis].assign(front[axis]);
  while (symbolic_.supernodeStart[s] >= symbolic_.diagonalBlockStart[diagonalBlock_ + 1])
    ++diagonalBlock_;
  AssembleOriginalEntries(factor_, matrix_, diagonalBlock_, front, maps_);
  return front;
}

template <Element T>
NorvStatusCode LUFrontBuilder<T>::eliminate(LUFront<T>& front) {
  const int s = front.supernode;
  if (front.hasContribution() && !createContribution(front)) return NorvStatusIncomplete;

  const EntryRange updates = symbolic_.updatesOf(s);
  for (int64_t e = updates.begin; e < updates.end; ++e)
    ExtendAdd(factor_, symbolic_.update(e), blocks_, {front, maps_, routes_});

  const NorvNumericFactorOptions& options = factor_.storage.options;
  const LUPivotRules rules = {
      options.pivotThreshold, options.zeroThreshold,
      factor_.delaysPivots() && symbolic_.wholeBlockConsumer(s) < symbolic_.supernodeCount};
  front.eliminatedCount =
      kLUFrontKernelTable<T>[factor_.type - NorvFactorizationLUNoPivoting](front, rules);
  if (factor_.delaysPivots()) factor_.storage.eliminatedCounts[s] = front.eliminatedCount;

  if (front.delayedCount() == 0) return NorvStatusSuccess;
  if (!rules.mayDelay || DelaysNaN(front)) return NorvStatusEliminationFailed;
  blocks_[s]->shared = true;
  return NorvStatusSuccess;
}

template <Element T>
void LUFrontBuilder<T>::countDelayedIndices(int s) {
  for (const LUAxis axis : kLUAxes) CollectDelayedIndices(factor_, blocks_, s, axis, extra_[axis]);
  int inherited = 0;
  ForEachChild(symbolic_, s, [&](int child) { inherited += factor_.shape(child).delayedCount(); });

  LUFactorStorage<T>& storage = factor_.storage;
  storage.extraRowCounts[s] = int(extra_.rows.indices().size());
  storage.extraColumnCounts[s] = int(extra_.columns.indices().size());
  storage.inheritedDelayedCounts[s] = inherited;
  storage.eliminatedCounts[s] = 0;
}

template <Element T>
bool LUFrontBuilder<T>::placeBlock(const LUFront<T>& shape) {
  LUSupernodeBlock*& block = factor_.storage.supernodeBlocks[shape.supernode];
  const CheckedSize bytes = factor_.blockBytes(shape);
  if (block) {
    // A carved block does not know its size, but any block holds the front that was analysed.
    const bool grown = shape.inheritedDelayed > 0 || shape.hasExtraIndices();
    if (!grown || bytes <= block->allocationBytes) return true;
    if (block->allocationBytes > 0) symbolic_.options.release(block);
    block = nullptr;
  }
  const CheckedSize words = bytes.value() / 8 + (bytes.value() % 8 != 0);
  if (words * 8 <= tail_.remaining()) {
    block = new (tail_.take<uint64_t>(words).data()) LUSupernodeBlock;
  } else if (Allocation apart(symbolic_.options, bytes); apart) {
    block = new (apart.detach()) LUSupernodeBlock{bytes.value()};
  }
  return block != nullptr;
}

template <Element T>
void LUFrontBuilder<T>::writePermutations(const LUFront<T>& front) const {
  for (const LUAxis axis : kLUAxes) {
    const auto first = front[axis].permutation.begin();
    auto next = first + (front.pivotCount - front.inheritedDelayed);
    std::iota(first, next, front[axis].firstOwnPivot);
    if (front.inheritedDelayed > 0) {
      ForEachChild(symbolic_, front.supernode, [&](int child) {
        next = std::ranges::copy(factor_.front(child).delayedIndices(axis), next).out;
      });
    }
    std::ranges::copy(extra_[axis].indices(), next);
  }
}

template <Element T>
bool LUFrontBuilder<T>::createContribution(LUFront<T>& front) {
  if (!blocks_.create(front)) return false;
  for (const LUAxis axis : kLUAxes) {
    std::ranges::transform(extra_[axis].indices(),
                           (*blocks_[front.supernode])[axis].extraTags.begin(),
                           [&](int index) { return extra_[axis].tagOf(index); });
  }
  return true;
}

#define NORV_INSTANTIATE(T, Suffix) template class LUFrontBuilder<T>;
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
