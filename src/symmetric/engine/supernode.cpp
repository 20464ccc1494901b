/*
 * Factors a range of supernodes in ascending order and stops at the first failure. A block is
 * cleared when the first leaf below it comes up, since descendants add their updates into it long
 * before its own turn. At that turn the matrix entries are added on top, the kernel for the
 * factorization type runs, and the result goes to the ancestors. Pivot signs are summed locally
 * and reach the shared totals once, after the whole range has succeeded.
 */
#include "symmetric/engine/supernode.h"

#include "symmetric/engine/assemble.h"
#include "symmetric/engine/cholesky.h"
#include "symmetric/engine/delayed_columns.h"
#include "symmetric/engine/update.h"
#include "symmetric/inertia.h"
#include "symmetric/ldlt/kernels.h"

#include <algorithm>
#include <atomic>

namespace norv {
namespace {

// Clears a leaf and those of its ancestors, up to `last`, whose subtrees begin with it. Clearing no
// earlier than necessary leaves the small blocks in the cache.
template <Element T>
void ClearFromLeaf(const SymmetricFactor<T>& factor, int s, int last) {
  // If 0 and 1 are the children of 2, leaf 0 clears 0 and 2, but leaf 1 clears only itself:
  // clearing 2 again would wipe out what 0 has added to it.
  while (true) {
    ClearSupernode(factor, s);
    const int parent = factor.symbolic.supernodeParent[s];
    if (parent == kNoNode || parent > last || factor.symbolic.childrenOf(parent).front() != s)
      return;
    s = parent;
  }
}

template <Element T>
PivotedBlock<T> PivotedBlockOf(const SupernodeView<T>& node) {
  return {node.values(), node.diagonalPairs(), node.pivotIndices()};
}

// Only a root can fail for want of pivots: any other supernode leaves the columns to its parent.
template <Element T>
bool FactorWithDelays(const SymmetricFactor<T>& factor, int s, const WorkerScratch<T>& scratch) {
  if (!GrowSupernodeBlock(factor, s, scratch.rowMap)) return false;
  SymmetricFactorStorage<T>& storage = factor.storage;
  const SupernodeView<T> node = factor.widenedNode(s, storage.inheritedDelayedCounts[s]);
  const bool isRoot = factor.symbolic.supernodeParent[s] == kNoNode;
  const auto kernel = isRoot ? FactorLDLTThresholdRoot<T> : FactorLDLTThresholdNode<T>;
  // The count is stored even when it falls short. With 8 of 10 columns eliminated, a root fails,
  // while any other supernode succeeds and keeps 8 as its count.
  storage.eliminatedCounts[s] = kernel(PivotedBlockOf(node), storage.options, scratch.columnCounts);
  return !isRoot || storage.eliminatedCounts[s] == node.width();
}

template <Element T>
bool RunNodeKernel(const SupernodeFactorContext<T>& context, const Workplace<T>& workplace, int s) {
  const SymmetricFactor<T>& factor = context.factor;
  const SupernodeView<T> node = factor.laidOutNode(s);
  switch (factor.type) {
    case NorvFactorizationLLT:
      if (workplace.sharingWorker && IsTiled(node.rows(), node.width()))
        return FactorCholeskyNode(node.values(), *workplace.sharingWorker, *context.tileTaskPool);
      return FactorCholeskyNode(node.values());

    case NorvFactorizationLDLTNoPivoting:
      // The kernel returns how many columns it eliminated, and no parent takes over the rest here,
      // so 7 of 8 is a failure.
      return FactorLDLTNoPivotNode(node.values()) == node.width();

    case NorvFactorizationLDLTBunchKaufman:
      return FactorLDLTBunchKaufmanNode(PivotedBlockOf(node), factor.storage.options,
                                        workplace.scratch.kernelScratch) == node.width();

    default:
      return FactorWithDelays(factor, s, workplace.scratch);
  }
}

template <Element T>
bool FactorSupernode(const SupernodeFactorContext<T>& context, const Workplace<T>& workplace,
                     int s) {
  const SymmetricFactor<T>& factor = context.factor;
  const std::span<int32_t> pivotIndices = factor.laidOutNode(s).pivotIndices();
  // The pivot list must start as the supernode's own leading rows, because the pivoting kernels
  // receive it through PivotedBlockOf.
  std::ranges::copy(factor.symbolic.rowsOf(s).first(pivotIndices.size()), pivotIndices.begin());
  AssembleMatrixEntries(factor, context.matrix, s);
  // The order matters: node(s) is taken only after the kernel has run, and the block is settled
  // only once UpdateAncestors has returned, when no update task still reads it.
  return RunNodeKernel(context, workplace, s) &&
         UpdateAncestors(context, workplace, factor.node(s)) &&
         (!factor.delaysPivots() || SettleSupernodeBlock(factor, s));
}

// The sums publish nothing; they are read after the run.
template <Element T>
void AddToInertia(SymmetricFactorStorage<T>& storage, const Inertia& inertia) {
  std::atomic_ref(storage.positivePivots) += inertia.positive;
  std::atomic_ref(storage.zeroPivots) += inertia.zero;
  std::atomic_ref(storage.negativePivots) += inertia.negative;
}

}  // namespace

template <Element T>
bool FactorSupernodes(const SupernodeFactorContext<T>& context, const Workplace<T>& workplace,
                      int first, int last) {
  const SymmetricFactor<T>& factor = context.factor;
  Inertia inertia;
  for (int s = first; s <= last; ++s) {
    // A single supernode with children is not cleared here, so it keeps the updates they have
    // already added.
    if (factor.symbolic.childrenOf(s).empty()) ClearFromLeaf(factor, s, last);
    if (!FactorSupernode(context, workplace, s)) return false;
    if (factor.delaysPivots()) inertia += CountPivotSigns(factor.node(s).diagonal());
  }
  if (factor.delaysPivots()) AddToInertia(factor.storage, inertia);
  return true;
}

#define NORV_INSTANTIATE(T, Suffix) \
  template bool FactorSupernodes(const SupernodeFactorContext<T>&, const Workplace<T>&, int, int);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
