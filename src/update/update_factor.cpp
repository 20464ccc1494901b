// NorvUpdateFactor: the partial refactorization of an LU factor. update_plan.h explains the idea.

#include "core/allocation.h"
#include "core/handle.h"
#include "direct/family.h"
#include "update/changed_entries.h"
#include "update/rebuild.h"
#include "update/refresh.h"

#include <norv/unchecked/update.h>

#include <algorithm>

namespace norv {
namespace {

template <Element T>
NorvStatusCode ApplyChanges(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                            std::span<const ChangedEntry> changes, Carver workspace) {
  UpdatePlan plan(factor, workspace);
  NorvStatusCode status = DistributeChanges(factor, matrix, changes, plan);
  for (int s = 0; s < factor.symbolic.supernodeCount; ++s) plan.inheritMark(s);
  for (const LUAxis axis : kLUAxes) {
    if (status == NorvStatusSuccess)
      status = RefreshCleanSupernodes(factor, matrix, axis, plan, workspace);
  }
  if (status != NorvStatusSuccess || !plan.anyMarked()) return status;
  return RebuildMarkedSupernodes(factor, matrix, plan, workspace);
}

template <Element T>
NorvStatusCode PartialRefactorLU(NorvOpaqueFactorization<T>& factored, const NorvMatrix<T>& matrix,
                                 int count, const int* pairs) {
  if (factored.statusCode != NorvStatusSuccess) return factored.statusCode;
  const LUFactor<T> factor(factored);
  const LUSymbolicRecord& symbolic = factor.symbolic;
  if (!factor.storage.complete) return NorvStatusIncomplete;

  const Allocation block(symbolic.options, CheckedSize(symbolic.supernodeCount) * 25 +
                                               CheckedSize(symbolic.scalarDimension) * 80 + 184 +
                                               CheckedSize(count) * sizeof(ChangedEntry));
  if (!block)
    return factor.errors().fail(NorvStatusIncomplete, "Allocation of size %zd failed.\n",
                                block.size());
  Carver workspace(block);
  const auto changes = LocateChanges(factor, matrix, pairs, workspace.take<ChangedEntry>(count));
  if (!changes) return NorvStatusBadArgument;

  factor.storage.beginWriting(matrix);
  ConcludeFactoring(factored, ApplyChanges(factor, matrix, *changes, workspace));
  return factored.statusCode;
}

template <Element T>
void UpdateLU(NorvOpaqueFactorization<T>& factored, int count, const int* pairs,
              const NorvMatrix<T>& matrix) {
  factored.statusCode = PartialRefactorLU(factored, matrix, std::max(count, 0), pairs);
}

}  // namespace
}  // namespace norv

using namespace norv;

template <typename T>
void NorvUpdateFactor(uint8_t, NorvOpaqueFactorization<T>* Factorization, int updateCount,
                      const int* updateIndices, NorvMatrix<T> Update) {
  // A failed handle may not even have an analysis to check against.
  if (Factorization->statusCode != NorvStatusSuccess) return;
  const NorvOpaqueSymbolicFactorization& symbolic = Factorization->symbolicFactorization;
  CheckMatchesAnalysis(Update, symbolic, "Factorization->symbolicFactorization", ErrorFrame(),
                       "Update");
  if (FamilyOf(symbolic.factorizationType) != Family::kLU) {
    Factorization->statusCode = NorvStatusBadArgument;
    Stop("NorvUpdate is only supported on LU factorizations");
  }
  UpdateLU(*Factorization, updateCount, updateIndices, Update);
}

#define NORV_INSTANTIATE(T, Suffix)                                                     \
  template void NorvUpdateFactor(uint8_t, NorvOpaqueFactorization<T>*, int, const int*, \
                                 NorvMatrix<T>);                                        \
  void _NorvUpdatePartialRefactorLU_##Suffix(NorvOpaqueFactorization<T>* Factorization, \
                                             int updateCount, const int* updateIndices, \
                                             NorvMatrix<T> Update) {                    \
    UpdateLU(*Factorization, updateCount, updateIndices, Update);                       \
  }
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)
