/*
 * Runs a numeric factorization from start to end: scaling, then the coupling part, then one front
 * for each supernode, with the outcome recorded on the handle. A status travels through the
 * factoring steps, and the first failure keeps the later ones from running. The same storage
 * serves repeated runs, so the room handed out in its tail is taken back before new fronts are
 * built.
 */
#include "lu/refactor.h"

#include "core/carver.h"
#include "lu/coupling.h"
#include "lu/factor.h"
#include "lu/front_builder.h"
#include "lu/scaling.h"
#include "symbolic/lu/analysis.h"

namespace norv {
namespace {

// Fronts may come out larger than last time, so the tail is shared out anew on every run.
template <Element T>
Carver ReclaimTail(const LUFactor<T>& factor) {
  const LUFactorStorage<T>& storage = factor.storage;
  for (LUSupernodeBlock*& block :
       std::span(storage.supernodeBlocks, factor.symbolic.supernodeCount)) {
    // The slot is a reference, so this clears the table itself; a stale pointer would overlap
    // blocks carved anew. A block outside the tail keeps its slot and can be worked on again.
    if (storage.isInTail(block)) block = nullptr;
  }
  return {storage.tailStart, storage.tailBytes};
}

template <Element T>
NorvStatusCode FactorSupernodes(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                                Carver workspace) {
  LUFrontBuilder<T> builder(factor, matrix, workspace, ReclaimTail(factor));
  NorvStatusCode status = NorvStatusSuccess;
  // Ascending order lets a front find what earlier ones have left for it. An empty front means
  // that an allocation failed, which ends the run as incomplete.
  for (int s = 0; s < factor.symbolic.supernodeCount && status == NorvStatusSuccess; ++s) {
    std::optional<LUFront<T>> front = builder.assemble(s);
    status = front ? builder.eliminate(*front) : NorvStatusIncomplete;
  }
  return status;
}

}  // namespace

template <Element T>
bool CheckLUArguments(const NorvMatrix<T>& matrix, const NorvNumericFactorOptions&,
                      const ErrorFrame& errors) {
  return CheckLUKind(matrix.structure.attributes.kind, errors);
}

template <Element T>
void RefactorLU(const NorvMatrix<T>& matrix, NorvOpaqueFactorization<T>& factored,
                const NorvNumericFactorOptions& options, void* workspace) {
  const LUFactor<T> factor(factored);
  const Carver scratch(workspace, WorkspaceBytes<T>(factored.symbolicFactorization));
  factor.storage.noteViewOf(matrix);

  // Each step carves from the start of the same workspace, since the const carver is never
  // advanced. So no step may leave anything there for the next.
  PrepareLUScaling(factor, matrix, options, scratch);
  NorvStatusCode status = FactorLUCouplingPart(factor, matrix, scratch);
  if (status == NorvStatusSuccess) status = FactorSupernodes(factor, matrix, scratch);
  ConcludeFactoring(factored, status);
}

#define NORV_INSTANTIATE(T, Suffix)                                                     \
  template bool CheckLUArguments(const NorvMatrix<T>&, const NorvNumericFactorOptions&, \
                                 const ErrorFrame&);                                    \
  template void RefactorLU(const NorvMatrix<T>&, NorvOpaqueFactorization<T>&,           \
                           const NorvNumericFactorOptions&, void*);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
