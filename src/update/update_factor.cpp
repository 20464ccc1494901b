// NorvUpdateFactor: the partial refactorization of an LU factor. update_plan.h explains the idea.

#include "core/handle.h"
#include "core/reported_allocation.h"
#include "direct/family.h"
#include "update/changed_entries.h"
#include "update/rebuild.h"
#include "update/refresh.h"

#include <norv/unchecked/update.h>

#include <algorithm>

namespace norv {
namespace {

// Marks spread first, then L and U are refreshed, and last the marked supernodes are rebuilt. The
// first failure becomes the result and keeps the later numeric steps from running.
template <Element T>
NorvStatusCode ApplyChanges(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                            std::span<const ChangedEntry> changes, Carver workspace) {
  // The plan takes its arrays through a reference, so this carver moves past them.
  // RefreshCleanSupernodes receives a copy, so both axes start from the same remaining bytes and
  // reuse them.
  UpdatePlan plan(factor, workspace);
  NorvStatusCode status = DistributeChanges(factor, matrix, changes, plan);
  for (int s = 0; s < factor.symbolic.supernodeCount; ++s) plan.inheritMark(s);
  for (const LUAxis axis : kLUAxes) {
    if (status == NorvStatusSuccess)
      status = RefreshCleanSupernodes(factor, matrix, axis, plan, workspace);
  }
  // This test has to follow both refreshes, because a refresh can itself mark supernodes whose
  // pivots no longer serve. Without marks the factor is already up to date.
  if (status != NorvStatusSuccess || !plan.anyMarked()) return status;
  return RebuildMarkedSupernodes(factor, matrix, plan, workspace);
}

// The plan uses 3 bytes for each supernode and 10 for each index, which leaves 22 and 78 for the
// passes after it; a refresh needs 8 and 32 of those. With 2 supernodes and 10 indices the total
// is 50 + 880 + 184 = 1114 bytes.
CheckedSize PartialRefactorWorkspaceBytes(const LUSymbolicRecord& symbolic) {
  return CheckedSize(symbolic.supernodeCount) * 25 + CheckedSize(symbolic.scalarDimension) * 88 +
         184;
}

// Whatever fails before the changes are applied fails this handle alone: the storage is untouched.
template <Element T>
NorvStatusCode PartialRefactorLU(NorvOpaqueFactorization<T>& factored, const NorvMatrix<T>& matrix,
                                 int count, const int* pairs) {
  if (factored.statusCode != NorvStatusSuccess) return factored.statusCode;
  if (!HoldsFactor(factored)) return NorvStatusIncomplete;
  const LUFactor<T> factor(factored);
  const NorvSymbolicFactorOptions& options = factor.symbolic.options;

  const Allocation workspace =
      AllocateOrReport(options, PartialRefactorWorkspaceBytes(factor.symbolic));
  if (!workspace) return NorvStatusIncomplete;
  // A negative count becomes an empty list. Converted directly, it would be an overflowed
  // CheckedSize, and the call would end as a failed allocation.
  const CheckedSize pairCount = std::max(count, 0);
  const Allocation list = AllocateOrReport(options, pairCount * sizeof(ChangedEntry));
  if (!list) return NorvStatusIncomplete;
  const auto changes =
      LocateChanges(factor, matrix, pairs, Carver(list).take<ChangedEntry>(pairCount));
  if (!changes) return NorvStatusBadArgument;

  factor.storage.noteViewOf(matrix);
  // The carver is built afresh over the whole workspace. The list of changes lives in its own
  // allocation, so carving here cannot overwrite it.
  ConcludeFactoring(factored, ApplyChanges(factor, matrix, *changes, Carver(workspace)));
  return factored.statusCode;
}

}  // namespace
}  // namespace norv

using namespace norv;

template <typename T>
void NorvUpdateFactor(uint8_t, NorvOpaqueFactorization<T>* Factorization, int updateCount,
                      const int* updateIndices, NorvMatrix<T> Update) {
  // A failed factorization with a valid analysis still goes through the checks below;
  // PartialRefactorLU then returns its old status unchanged.
  const NorvOpaqueSymbolicFactorization& symbolic = Factorization->symbolicFactorization;
  // A failed analysis leaves nothing to check against.
  if (Factorization->statusCode != NorvStatusSuccess && !IsValid(symbolic)) return;
  CheckMatchesAnalysis(Update, symbolic, "Factorization->symbolicFactorization", ErrorFrame(),
                       "Update");
  if (FamilyOf(symbolic.factorizationType) != Family::kLU) {
    // The status is stored before Stop. Should Stop return, PartialRefactorLU sees this status and
    // hands it back before it reads any factor.
    Factorization->statusCode = NorvStatusBadArgument;
    Stop("NorvUpdate is only supported on LU factorizations");
  }
  Factorization->statusCode = PartialRefactorLU(*Factorization, Update, updateCount, updateIndices);
}

// For each element type this emits the template and a function with a suffixed name. The latter
// goes straight to PartialRefactorLU, so its caller must already have matched the matrix to the
// analysis and made sure of an LU factorization.
#define NORV_INSTANTIATE(T, Suffix)                                                     \
  template void NorvUpdateFactor(uint8_t, NorvOpaqueFactorization<T>*, int, const int*, \
                                 NorvMatrix<T>);                                        \
  void _NorvUpdatePartialRefactorLU_##Suffix(NorvOpaqueFactorization<T>* Factorization, \
                                             int updateCount, const int* updateIndices, \
                                             NorvMatrix<T> Update) {                    \
    Factorization->statusCode =                                                         \
        PartialRefactorLU(*Factorization, Update, updateCount, updateIndices);          \
  }
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)
