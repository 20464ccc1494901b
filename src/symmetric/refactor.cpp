/*
 * Recomputes the values of a symmetric factorization whose analysis and storage already exist. It
 * settles the scaling, clears the pivot counts, picks a number of workers and hands one shared
 * context to the serial or the parallel driver, whose status then concludes the handle. Temporary
 * memory comes from a single workspace: helpers that take the Carver by value only borrow from it,
 * while those that take it by reference keep their share until the factoring ends.
 */
#include "symmetric/refactor.h"

#include "core/carver.h"
#include "platform/blas_threads.h"
#include "symmetric/engine/delayed_columns.h"
#include "symmetric/engine/parallel_run.h"
#include "symmetric/engine/supernode.h"
#include "symmetric/equilibrate.h"

#include <algorithm>

namespace norv {
namespace {

// A storage that was laid out without a scaling vector stays unscaled, and one whose options ask
// for no new factors keeps those that it has.
template <Element T>
void SetScaling(const SymmetricFactor<T>& factor, const NorvMatrix<T>& matrix,
                const NorvNumericFactorOptions& options, Carver scratch) {
  const std::span<Real<T>> scaling = factor.storage.scaling;
  auto* const callerFactors = static_cast<Real<T>*>(options.scaleFactors);
  if (options.scalingMode == NorvScalingModeUser) {
    // The count is that of the storage, so for an unscaled one nothing is copied and the caller's
    // factors go unused.
    if (callerFactors) std::copy_n(callerFactors, scaling.size(), scaling.begin());
  } else if (scaling.empty()) {
    // Without scaling S = I, which the caller sees as ones.
    if (callerFactors) std::fill_n(callerFactors, factor.symbolic.scalarColumnCount, Real<T>{1});
  } else {
    if (Equilibrates(factor.type, options))
      SymmetricEquilibrate(scaling, scratch.take<Real<T>>(scaling.size()), matrix);
    // The caller receives the factors in force, whether just computed or kept.
    if (callerFactors) std::ranges::copy(scaling, callerFactors);
  }
}

// The workspace has room for as many as the analysis saw.
int ChooseWorkerCount(const SymmetricSymbolicRecord& symbolic, Carver scratch) {
  const int available = std::min(symbolic.threadCount, platform::GetBLASThreadCount());
  return available > 1 && IsWorthThreads(symbolic, scratch) ? available : 1;
}

// The first widthOf(s) rows of a supernode are its own columns; the rest belong to others. If
// supernode 3 has rows 5, 7, 9 and width 2, entries 5 and 7 become 3 and entry 9 is left to its
// owner. A column in no supernode gets no entry written.
std::span<const int32_t> MapColumnsToSupernodes(const SymmetricSymbolicRecord& symbolic,
                                                Carver& workspace) {
  const std::span<int32_t> supernodeOf = workspace.take<int32_t>(symbolic.scalarColumnCount);
  for (int s = 0; s < symbolic.supernodeCount; ++s) {
    for (const int32_t column : symbolic.rowsOf(s).first(symbolic.widthOf(s)))
      supernodeOf[column] = s;
  }
  return supernodeOf;
}

// Gives each worker buffers of its own, so that none writes into another's. A panel width of 64
// makes updatePanel 4096 elements. Types that need no kernel scratch or column counts get empty
// spans for them.
template <Element T>
std::span<const WorkerScratch<T>> CarveScratch(const SymmetricFactor<T>& factor, int panelWidth,
                                               int workerCount, Carver& workspace) {
  constexpr size_t kCacheLine = 64;
  const size_t n = factor.symbolic.scalarColumnCount;
  const size_t kernelElements = factor.type == NorvFactorizationLDLTBunchKaufman ? 2 * n : 0;
  const auto scratch = workspace.take<WorkerScratch<T>>(workerCount);
  for (WorkerScratch<T>& own : scratch) {
    own = {.updatePanel = workspace.take<T>(panelWidth * panelWidth, kCacheLine),
           .rowTargets = workspace.take<int32_t>(panelWidth),
           .rowMap = workspace.take<int32_t>(n),
           .kernelScratch = workspace.take<T>(kernelElements),
           .columnCounts = workspace.take<int32_t>(factor.delaysPivots() ? n : 0)};
  }
  return scratch;
}

template <Element T>
NorvStatusCode FactorSerially(const SupernodeFactorContext<T>& context) {
  const platform::SerialBlasScope serialBlas;
  const int last = context.factor.symbolic.supernodeCount - 1;
  // One worker has the whole range to itself, so its last private supernode is the last of all.
  const Workplace<T> workplace = {.scratch = context.scratch.front(), .lastPrivateSupernode = last};
  return FactorSupernodes(context, workplace, 0, last) ? NorvStatusSuccess
                                                       : NorvStatusEliminationFailed;
}

}  // namespace

template <Element T>
void RefactorSymmetric(const NorvMatrix<T>& matrix, NorvOpaqueFactorization<T>& factored,
                       const NorvNumericFactorOptions& options, void* workspace) {
  const SymmetricFactor<T> factor(factored);
  Carver carve(workspace, WorkspaceBytes<T>(factored.symbolicFactorization));
  SetScaling(factor, matrix, options, carve);
  // The storage may hold an earlier factorization, whose counts must not leak into this one.
  factor.storage.positivePivots = factor.storage.zeroPivots = factor.storage.negativePivots = 0;
  if (factor.delaysPivots()) ReleaseBlocksTooSmallToReuse(factor);

  const int workerCount = ChooseWorkerCount(factor.symbolic, carve);
  const int panelWidth = PanelWidth(matrix.structure.blockSize);
  // Members are initialized in the order written, so the map is carved before the scratch, and the
  // Carver that FactorInParallel gets has passed both.
  const SupernodeFactorContext<T> context = {
      .factor = factor,
      .matrix = matrix,
      .panelWidth = panelWidth,
      .supernodeOfColumn = MapColumnsToSupernodes(factor.symbolic, carve),
      .scratch = CarveScratch(factor, panelWidth, workerCount, carve)};
  ConcludeFactoring(factored,
                    workerCount > 1 ? FactorInParallel(context, carve) : FactorSerially(context));
}

#define NORV_INSTANTIATE(T, Suffix)                                                  \
  template void RefactorSymmetric(const NorvMatrix<T>&, NorvOpaqueFactorization<T>&, \
                                  const NorvNumericFactorOptions&, void*);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
