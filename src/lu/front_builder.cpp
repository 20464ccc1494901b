/*
 * Builds the dense front of one supernode at a time and leaves its factors in the supernode's
 * block. The caller runs assemble() and then eliminate() on the same supernode, in ascending
 * order, because the index maps, the extra indices, the work block and the workplace set by the
 * first are used by the second. A front is worked on at full size in its old block, in the tail or
 * in scratch memory, and is then packed down to the pivots it eliminated. Pivots it delays reach a
 * later front through the contribution table, and the counts in the storage tell that front how
 * large it must be.
 */
#include "lu/front_builder.h"

#include "core/allocation.h"
#include "core/reported_allocation.h"
#include "lu/assembly.h"
#include "lu/kernels.h"

#include <algorithm>
#include <new>
#include <numeric>

namespace norv {
namespace {

// Calls visit(source) for the supernodes whose delayed pivots s inherits.
void ForEachChild(const LUSymbolicRecord& symbolic, int s, auto visit) {
  // Counting and writing the inherited pivots both walk the children in this order, so the places
  // reserved match the places filled.
  const EntryRange updates = symbolic.updatesOf(s);
  for (int64_t e = updates.begin; e < updates.end; ++e) {
    if (symbolic.updateKind[e] == LUContributionKind::kWholeBlock) visit(symbolic.updateSource[e]);
  }
}

// Packs the factors of a front that delayed candidates, once these are kept elsewhere, into the
// start of its block. Every piece moves to a lower address, and none overtakes one still to move.
template <Element T>
void PackFactors(const LUFactor<T>& factor, LUFront<T>& front, LUSupernodeBlock* block) {
  const int e = front.eliminatedCount;
  if (e == front.pivotCount) return;  // Then the two layouts are the same.
  // With m = 6, n = 7, k = 3 and e = 2, `upper` starts at element 18 and the permutations at 30.
  // Packed, `lower` takes 12 elements and `upperInDelayed` 2, so `upper` starts at 14 and the
  // permutations at 22. The first e columns of `lower` stay where they are.
  LUFront<T> factored = front;
  factor.locate(factored, block, e);
  for (int j = 0; j < factored.upperInDelayed.columns(); ++j) {
    std::ranges::copy(front.lower.column(e + j).first(e),
                      factored.upperInDelayed.column(j).begin());
  }
  std::copy_n(front.upper.data(), front.upper.stride() * e, factored.upper.data());
  if (factor.permutes()) {
    // The column permutation follows the row permutation directly, so one copy moves both.
    std::copy_n(front.rows.permutation.data(),
                front.rows.permutation.size() + front.columns.permutation.size(),
                factored.rows.permutation.data());
  }
  front = factored;
}

// No later front could mend a NaN. If all candidates were delayed for it, the fronts would grow
// until the last was the whole matrix.
template <Element T>
bool DelaysNaN(const LUFront<T>& front) {
  // This must run before PackFactors, which overwrites the delayed columns of `lower`.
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
      routes_{workspace.take<LURoute>(symbolic_.scalarDimension),
              workspace.take<LURoute>(symbolic_.scalarDimension)} {}

template <Element T>
std::optional<LUFront<T>> LUFrontBuilder<T>::assemble(int s) {
  // The shape takes its size from the counts written here, so they must come first.
  if (factor_.delaysPivots()) countDelayedIndices(s);
  LUFront<T> front = factor_.shape(s);
  workBlock_ = placeFront(front);
  if (!workBlock_) {
    factor_.errors().report("Failed to allocate additional storage for delayed pivots\n");
    return std::nullopt;
  }
  factor_.locate(front, workBlock_, front.pivotCount);
  if (factor_.permutes()) writePermutations(front);
  // The maps read the candidates through the permutations, which must be written by now.
  for (const LUAxis axis : kLUAxes) maps_[axis].assign(front[axis]);
  // The diagonal block only moves forward, hence the ascending order of supernodes. With starts 0,
  // 4 and 9, a supernode that starts at 4 moves it from block 0 to block 1.
  while (symbolic_.supernodeStart[s] >= symbolic_.diagonalBlockStart[diagonalBlock_ + 1])
    ++diagonalBlock_;
  AssembleOriginalEntries(factor_, matrix_, diagonalBlock_, front, maps_);
  return front;
}

template <Element T>
NorvStatusCode LUFrontBuilder<T>::eliminate(LUFront<T>& front) {
  const int s = front.supernode;
  // The updates below add into the contribution, so it must exist before the first of them.
  if (front.hasContribution() && !createContribution(front)) return NorvStatusIncomplete;

  const EntryRange updates = symbolic_.updatesOf(s);
  for (int64_t e = updates.begin; e < updates.end; ++e)
    ExtendAdd(factor_, symbolic_.update(e), blocks_, {front, maps_, routes_.rows, routes_.columns});

  if (factor_.delaysPivots() && !prepareKernelScratch(front)) return NorvStatusIncomplete;
  const NorvNumericFactorOptions& options = factor_.storage.options;
  // A pivot may be delayed only if some later front takes this one's whole contribution block,
  // since that front is the one that inherits it.
  const LUPivotRules rules = {
      options.pivotThreshold, options.zeroThreshold,
      factor_.delaysPivots() && symbolic_.wholeBlockConsumer(s) < symbolic_.supernodeCount};
  front.eliminatedCount = kLUFrontKernelTable<T>[factor_.type - NorvFactorizationLUNoPivoting](
      front, rules, kernelScratch_);
  if (factor_.delaysPivots()) factor_.storage.eliminatedCounts[s] = front.eliminatedCount;

  if (front.delayedCount() > 0) {
    if (!rules.mayDelay || DelaysNaN(front)) return NorvStatusEliminationFailed;
    // Slices may use up the contribution before the whole block is taken. This flag makes
    // ExtendAdd drop only the values then, and keep the block that carries the delayed pivots.
    blocks_[s]->shared = true;
  }
  return keepFactorsOnly(front);
}

template <Element T>
bool LUFrontBuilder<T>::prepareKernelScratch(const LUFront<T>& front) {
  const int k = front.pivotCount;
  const int64_t elements = int64_t{front.rowCount()} + k;
  // The scratch only grows: m = 10 and k = 4 need 14 values and 20 places, and a later front that
  // needs no more reuses them.
  if (std::ssize(kernelScratch_.values) >= elements && std::ssize(kernelScratch_.places) >= 5 * k)
    return true;
  kernelMemory_.reset();
  kernelMemory_ = AllocateOrReport(
      symbolic_.options,
      CheckedSize(elements) * sizeof(T) + CheckedSize(k) * 5 * sizeof(int32_t) + alignof(T) + 8);
  if (!kernelMemory_) {
    // The old spans point into memory already given back, and would pass the size test above.
    kernelScratch_ = {};
    return false;
  }
  Carver carve(kernelMemory_);
  kernelScratch_ = {carve.take<T>(elements), carve.take<int32_t>(CheckedSize(k) * 5)};
  return true;
}

template <Element T>
NorvStatusCode LUFrontBuilder<T>::keepFactorsOnly(LUFront<T>& front) {
  // Then the front is as analysed, and nothing changes.
  if (front.pivotCount == symbolic_.width(front.supernode) * factor_.blockSize &&
      front.delayedCount() == 0 && !front.hasExtraIndices() && workplace_ != Workplace::kScratch)
    return NorvStatusSuccess;
  // The delayed rows and columns must be copied out before packing overwrites them.
  if (front.delayedCount() > 0 && !blocks_.keepDelayed(front)) return NorvStatusIncomplete;
  PackFactors(factor_, front, workBlock_);
  switch (workplace_) {
    case Workplace::kOwnBlock:
      return NorvStatusSuccess;
    case Workplace::kTail: {
      // The block keeps the room of its front as analysed, for a partial refactorization.
      const CheckedSize kept = keptBytes(front);
      // This front was the last piece carved, so the tail can restart right after what is kept,
      // and later fronts get the rest of its working room. The size is rounded up to 8 bytes: 100
      // becomes 104.
      std::byte* const end = tail_.position() + tail_.remaining();
      std::byte* const next = reinterpret_cast<std::byte*>(workBlock_) + (kept.value() + 7) / 8 * 8;
      tail_ = Carver(next, size_t(end - next));
      return NorvStatusSuccess;
    }
    case Workplace::kScratch:
      return moveFactorsFromScratch(front) ? NorvStatusSuccess : NorvStatusIncomplete;
  }
  return NorvStatusSuccess;
}

template <Element T>
bool LUFrontBuilder<T>::moveFactorsFromScratch(LUFront<T>& front) {
  const int s = front.supernode;
  LUSupernodeBlock*& block = factor_.storage.supernodeBlocks[s];
  const CheckedSize bytes = factor_.factoredBytes(front);
  // The old block was too small for the working front, but may still hold the packed factors.
  // Failing that, the tail is tried, and then an allocation of its own.
  LUSupernodeBlock* target = block && bytes <= capacity(s, block) ? block : nullptr;
  if (!target) {
    target = carve(keptBytes(front));
    if (!target) {
      if (Allocation apart(symbolic_.options, bytes); apart) {
        // The header records the size, which later marks the block as allocated apart and gives
        // its capacity.
        target = new (apart.detach()) LUSupernodeBlock{bytes.value()};
      } else {
        factor_.errors().report("Failed to allocate additional storage for delayed pivots\n");
        return false;
      }
    }
    releaseIfApart(std::exchange(block, target));
  }
  // The header is left out, so the target keeps its own allocation size.
  std::copy_n(reinterpret_cast<const std::byte*>(workBlock_ + 1),
              bytes.value() - sizeof(LUSupernodeBlock), reinterpret_cast<std::byte*>(target + 1));
  factor_.locate(front, target, front.eliminatedCount);
  return true;
}

template <Element T>
void LUFrontBuilder<T>::countDelayedIndices(int s) {
  for (const LUAxis axis : kLUAxes) CollectDelayedIndices(factor_, blocks_, s, axis, extra_[axis]);
  int inherited = 0;
  // The children must have been eliminated, as their delayed counts follow from their final
  // eliminated counts.
  ForEachChild(symbolic_, s, [&](int child) { inherited += factor_.shape(child).delayedCount(); });

  LUFactorStorage<T>& storage = factor_.storage;
  storage.extraRowCounts[s] = int(extra_.rows.indices().size());
  storage.extraColumnCounts[s] = int(extra_.columns.indices().size());
  storage.inheritedDelayedCounts[s] = inherited;
  storage.eliminatedCounts[s] = 0;
}

template <Element T>
LUSupernodeBlock* LUFrontBuilder<T>::placeFront(const LUFront<T>& shape) {
  const int s = shape.supernode;
  LUSupernodeBlock*& block = factor_.storage.supernodeBlocks[s];
  const CheckedSize bytes = factor_.workingBytes(shape);
  if (block && bytes <= capacity(s, block)) {
    workplace_ = Workplace::kOwnBlock;
    return block;
  }
  if (LUSupernodeBlock* const carved = carve(bytes)) {
    // The front is assembled afresh, so the old block's contents can go at once.
    releaseIfApart(std::exchange(block, carved));
    workplace_ = Workplace::kTail;
    return carved;
  }
  // The old block stays until the factors are known, which it may yet hold.
  if (scratch_.size() < bytes.value() || !scratch_) {
    scratch_.reset();
    scratch_ = Allocation(symbolic_.options, bytes);
    if (!scratch_) return nullptr;
  }
  workplace_ = Workplace::kScratch;
  return new (scratch_.data()) LUSupernodeBlock;
}

template <Element T>
CheckedSize LUFrontBuilder<T>::keptBytes(const LUFront<T>& front) const {
  return std::max(factor_.factoredBytes(front), factor_.analysedBytes(front.supernode));
}

template <Element T>
CheckedSize LUFrontBuilder<T>::capacity(int s, const LUSupernodeBlock* block) const {
  // A block without a recorded size counts as having only the room of the front as analysed, the
  // least that keptBytes() leaves it, even if more was kept.
  if (block->allocationBytes > 0) return block->allocationBytes;
  return factor_.analysedBytes(s);
}

template <Element T>
LUSupernodeBlock* LUFrontBuilder<T>::carve(CheckedSize bytes) {
  // Rounds up to whole words without a sum that could overflow: 100 bytes make 12 + 1 = 13 words.
  // The overflow test looks at `bytes`, because `words` is computed from its bare value.
  const CheckedSize words = bytes.value() / 8 + (bytes.value() % 8 != 0);
  if (bytes.overflowed() || words * 8 > tail_.remaining()) return nullptr;
  return new (tail_.take<uint64_t>(words).data()) LUSupernodeBlock;
}

template <Element T>
void LUFrontBuilder<T>::releaseIfApart(LUSupernodeBlock* block) const {
  // Blocks in the tail share one piece of memory and are not released singly.
  if (block && !factor_.storage.isInTail(block)) symbolic_.options.release(block);
}

template <Element T>
void LUFrontBuilder<T>::writePermutations(const LUFront<T>& front) const {
  for (const LUAxis axis : kLUAxes) {
    const auto first = front[axis].permutation.begin();
    // The supernode's own pivots come first. With a first pivot of 10, k = 5 and 2 inherited,
    // places 0 to 2 get 10, 11 and 12, places 3 and 4 the children's delayed indices, and the
    // extra indices go after the last candidate.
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
    // Tags are stored in the order of the extra indices, so tag i belongs to extra index i. The
    // index sets must still be those that assemble() collected for this front.
    std::ranges::transform(extra_[axis].indices(),
                           (*blocks_[front.supernode])[axis].extraTags.begin(),
                           [&](int index) { return extra_[axis].tagOf(index); });
  }
  return true;
}

#define NORV_INSTANTIATE(T, Suffix) template class LUFrontBuilder<T>;
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
