// NorvFactor of a matrix, in one shot or from an existing analysis.

#include "direct/factor.h"

#include "core/allocation.h"
#include "core/attributes.h"
#include "core/handle.h"
#include "core/reported_allocation.h"
#include "direct/checks.h"
#include "direct/family.h"
#include "direct/lifetime.h"
#include "symmetric/checks.h"

#include <norv/unchecked/symbolic.h>

namespace norv {
namespace {

// Fills a handle that holds a reference to its analysis and nothing else yet.
template <Element T>
void PrepareAndFactor(NorvOpaqueFactorization<T>& factored, const NorvMatrix<T>& matrix,
                      const NorvNumericFactorOptions& options, void* factorStorage,
                      void* workspace) {
  // The table follows from the type in the handle's analysis, so symbolicFactorization must be set
  // before this call.
  const NumericOperations<T> family = OperationsOf(factored);
  // Set before prepare, so that a handle whose storage could not be laid out goes back as
  // incomplete instead of with a status that reads as success.
  factored.statusCode = NorvStatusIncomplete;
  // ReleaseStorage reads this flag to decide whether to free the block. A NULL factorStorage means
  // that prepare allocates it, and the handle then owns it.
  factored.callerOwnsStorage = factorStorage != nullptr;
  family.prepare(factored, matrix, options, factorStorage);
  // A NULL numericData means that prepare failed and has already reported it, so there is nothing
  // to factor into.
  if (factored.numericData) family.refactor(matrix, factored, options, workspace);
}

// Checks shape, block size, kind and type in that order, reporting only the first refusal. The
// counts come first so that the block size check multiplies positive numbers.
template <Element T>
bool CheckMatrix(NorvFactorizationType type, const NorvStructureFor<T>& s,
                 const ErrorFrame& errors) {
  constexpr const char* kName = "Matrix.structure";
  if (s.rowCount < 1)
    return errors.refuse("%s.rowCount must be > 0, but is %d.\n", kName, s.rowCount);
  if (s.columnCount < 1)
    return errors.refuse("%s.columnCount must be > 0, but is %d.\n", kName, s.columnCount);
  // Bounds the scalar dimension, not just the block count: 1,000,000,000 rows of blocks of size 3
  // give 3,000,000,000, above the 32-bit limit of 2,147,483,647, and are refused.
  if (!CheckBlockSize(PatternOf(s), kName, errors)) return false;

  const NorvMatrixKind kind = s.attributes.kind;
  // Applies whatever the type, so a matrix marked symmetric must be square even for QR or LU.
  if (IsMirrored(kind) && s.rowCount != s.columnCount) {
    return errors.refuse("%s.attributes.kind=%s, but %s.rowCount (%d) != %s.columnCount (%d).\n",
                         kName, kind == NorvSymmetric ? "NorvSymmetric" : "NorvHermitian", kName,
                         s.rowCount, kName, s.columnCount);
  }
  // The symmetric family takes exactly one kind per element type: symmetric for real and Hermitian
  // for complex. A complex matrix marked NorvSymmetric is refused here, while QR and LU types skip
  // this test.
  if (FamilyOf(type) == Family::kSymmetric &&
      kind != (kIsComplex<T> ? NorvHermitian : NorvSymmetric)) {
    return RefuseKindForSymmetricFamily<T>(errors);
  }
  return CheckKnownType(type, errors);
}

}  // namespace

template <Element T>
NorvOpaqueFactorization<T> FactorNumerically(const NorvOpaqueSymbolicFactorization& symbolic,
                                             const NorvMatrix<T>& matrix,
                                             const NorvNumericFactorOptions& options,
                                             void* factorStorage, void* workspace) {
  // This reference belongs to the returned handle, and DestroyFactorization drops it. The caller's
  // own reference to the analysis is untouched, so both handles need a cleanup.
  _NorvRetainSymbolic(&symbolic);
  NorvOpaqueFactorization<T> factored = {.symbolicFactorization = symbolic};
  PrepareAndFactor(factored, matrix, options, factorStorage, workspace);
  return factored;
}

template <Element T>
NorvOpaqueFactorization<T> AnalyseAndFactor(const AnalysisSteps& steps, NorvFactorizationType type,
                                            const NorvMatrix<T>& matrix,
                                            const NorvSymbolicFactorOptions& symbolicOptions,
                                            const NorvNumericFactorOptions& numericOptions) {
  auto [status, symbolic, workspace] =
      AnalyseForOneShot(steps, type, PatternOf(matrix.structure), symbolicOptions);
  // No retain here, unlike in FactorNumerically: the analysis was made for this call, and the
  // result takes over the reference it came with.
  NorvOpaqueFactorization<T> factored = {.statusCode = status, .symbolicFactorization = symbolic};
  if (status != NorvStatusSuccess) return factored;

  // The workspace left by the analysis is used again if it is large enough. With 4000 bytes left,
  // a factorization that needs 3000 keeps it, and one that needs 5000 replaces it.
  if (const uint64_t bytes = WorkspaceBytes<T>(symbolic); bytes > workspace.size()) {
    workspace.reset();  // First, so that the two are never held at once.
    workspace = AllocateOrReport(symbolicOptions, bytes);
    if (!workspace) {
      _NorvDestroyOpaqueSymbolic(&factored.symbolicFactorization);
      // Must follow the destroy call, which sets the symbolic status to destroyed. The caller then
      // sees an incomplete factorization that holds no references.
      factored.statusCode = factored.symbolicFactorization.statusCode = NorvStatusIncomplete;
      return factored;
    }
  }
  // A NULL storage pointer makes prepare allocate the block, so the result owns it.
  PrepareAndFactor(factored, matrix, numericOptions, nullptr, workspace.data());
  return factored;
}

// The templates are defined in this source file, so other files can link only to the
// instantiations listed here. A changed signature has to be changed here as well.
#define NORV_INSTANTIATE(T, Suffix)                                      \
  template NorvOpaqueFactorization<T> FactorNumerically(                 \
      const NorvOpaqueSymbolicFactorization&, const NorvMatrix<T>&,      \
      const NorvNumericFactorOptions&, void*, void*);                    \
  template NorvOpaqueFactorization<T> AnalyseAndFactor(                  \
      const AnalysisSteps&, NorvFactorizationType, const NorvMatrix<T>&, \
      const NorvSymbolicFactorOptions&, const NorvNumericFactorOptions&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv

using namespace norv;

// One-shot factorization: the checks run here, then the family's own routine does both the
// analysis and the numeric work. Refusals go to the error handler in the symbolic options.
template <typename T>
NorvOpaqueFactorization<T> NorvFactor(NorvFactorizationType type, NorvMatrix<T> Matrix,
                                      NorvSymbolicFactorOptions symbolicOptions,
                                      NorvNumericFactorOptions numericOptions) {
  const ErrorFrame errors(symbolicOptions.errorHandler);
  const NumericOperations<T> family = NumericOperationsFor<T>(type);
  // The order matters: the family is asked about the matrix only after its shape, kind and type
  // have passed. An unknown type, for which the table above is the symmetric one, is thus refused
  // before that table is used.
  if (!CheckMatrix<T>(type, Matrix.structure, errors) ||
      !family.accepts(Matrix, numericOptions, errors)) {
    return EmptyFactorization<T>(NorvStatusBadArgument);
  }
  return family.factorOneShot(type, Matrix, symbolicOptions, numericOptions);
}

template <typename T>
NorvOpaqueFactorization<T> NorvFactor(NorvFactorizationType type, NorvMatrix<T> Matrix) {
  return NorvFactor(type, Matrix, DefaultSymbolicFactorOptions, DefaultNumericFactorOptions<T>);
}

// Factors with an existing analysis, allocating whichever of the two blocks the caller passes as
// NULL. The early returns leave the analysis' reference count alone, because only
// FactorNumerically retains it.
template <typename T>
NorvOpaqueFactorization<T> NorvFactor(NorvOpaqueSymbolicFactorization symbolicFactor,
                                      NorvMatrix<T> Matrix, NorvNumericFactorOptions options,
                                      void* factorStorage, void* workspace) {
  // Must come first, since the error frame and the allocation options below are taken from this
  // handle.
  if (!IsValid(symbolicFactor)) Stop("Bad symbolic factor.\n");
  const ErrorFrame errors = ErrorsOf(symbolicFactor);
  if (!CheckMatchesAnalysis(Matrix, symbolicFactor, "symbolicFactor", errors) ||
      !NumericOperationsFor<T>(symbolicFactor.factorizationType).accepts(Matrix, options, errors)) {
    return EmptyFactorization<T>(NorvStatusBadArgument);
  }

  Allocation ownStorage;
  if (!factorStorage) {
    ownStorage = Allocation(OptionsOf(symbolicFactor), FactorBytes<T>(symbolicFactor));
    if (!ownStorage) {
      errors.report("Failed to allocate factor storage of size %ld bytes.", ownStorage.size());
      return EmptyFactorization<T>(NorvStatusIncomplete);
    }
  }
  Allocation ownWorkspace;
  if (!workspace) {
    ownWorkspace = Allocation(OptionsOf(symbolicFactor), WorkspaceBytes<T>(symbolicFactor));
    if (!ownWorkspace) {
      // Gives the factor storage back before reporting, so that it is not held while the failure
      // is being handled.
      ownStorage.reset();
      errors.report("Failed to allocate workspace of size %ld bytes.", ownWorkspace.size());
      return EmptyFactorization<T>(NorvStatusIncomplete);
    }
  }

  // Detaching hands the storage block to the new handle, which outlives this call. The workspace
  // is only lent, and ownWorkspace keeps it.
  NorvOpaqueFactorization<T> factored = FactorNumerically(
      symbolicFactor, Matrix, options, factorStorage ? factorStorage : ownStorage.detach(),
      workspace ? workspace : ownWorkspace.data());
  // Corrects the flag: FactorNumerically saw a non-null pointer in both cases and so marked the
  // storage as the caller's, even when it was allocated above.
  factored.callerOwnsStorage = factorStorage != nullptr;
  // Needs the corrected flag, or the block allocated above would not be freed. After a negative
  // status the handle loses its storage but keeps its reference to the analysis, so it still needs
  // a cleanup. Storage from the caller stays attached.
  if (!factorStorage && factored.statusCode < 0) ReleaseStorage(factored);
  return factored;
}

template <typename T>
NorvOpaqueFactorization<T> NorvFactor(NorvOpaqueSymbolicFactorization symbolicFactor,
                                      NorvMatrix<T> Matrix, NorvNumericFactorOptions options) {
  return NorvFactor(symbolicFactor, Matrix, options, nullptr, nullptr);
}

template <typename T>
NorvOpaqueFactorization<T> NorvFactor(NorvOpaqueSymbolicFactorization symbolicFactor,
                                      NorvMatrix<T> Matrix) {
  return NorvFactor(symbolicFactor, Matrix, DefaultNumericFactorOptions<T>);
}

#define NORV_INSTANTIATE_PUBLIC(T, Suffix)                                                        \
  template NorvOpaqueFactorization<T> NorvFactor(NorvFactorizationType, NorvMatrix<T>);           \
  template NorvOpaqueFactorization<T> NorvFactor(                                                 \
      NorvFactorizationType, NorvMatrix<T>, NorvSymbolicFactorOptions, NorvNumericFactorOptions); \
  template NorvOpaqueFactorization<T> NorvFactor(NorvOpaqueSymbolicFactorization, NorvMatrix<T>); \
  template NorvOpaqueFactorization<T> NorvFactor(NorvOpaqueSymbolicFactorization, NorvMatrix<T>,  \
                                                 NorvNumericFactorOptions);                       \
  template NorvOpaqueFactorization<T> NorvFactor(NorvOpaqueSymbolicFactorization, NorvMatrix<T>,  \
                                                 NorvNumericFactorOptions, void*, void*);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE_PUBLIC)
