/*
 * Produces QR factors either in one call or in two steps, storage first and numbers afterwards.
 * The one-shot path checks the arguments, analyses the pattern, allocates a workspace and then
 * runs the same two steps. PrepareQR states what solves will need and lays out the factor storage;
 * RefactorQR brings the values into adjoint form and factors the fronts. PrepareQR must have
 * succeeded before RefactorQR runs. Both work on one factorization object, whose status stays
 * incomplete if the work stops before the fronts are reached.
 */
#include "qr/factor.h"

#include "core/attributes.h"
#include "core/sparse_matrix.h"
#include "qr/apply_q.h"
#include "qr/front_loop.h"
#include "symbolic/qr/analysis.h"

#include <algorithm>

namespace norv {
namespace {

// With Q, a solve needs a copy of B beside what the products take. Without it, one element for each
// column would do. Both are stated with room to spare.
template <Element T>
SolveWorkspace SolveWorkspaceOf(const NorvOpaqueSymbolicFactorization& symbolic) {
  const Shape shape = StoredShape(symbolic);
  if (!KeepsQ(symbolic)) return {0, 2 * sizeof(T) * shape.columns};
  // The stored matrix may be the adjoint of the factored one, so either side can be the long one.
  // The longer bounds the rows of any front.
  const int longest = std::max(shape.rows, shape.columns);
  SolveWorkspace bytes = QueryApplyQWorkspace<T>(longest, RecordOf<QRSymbolicRecord>(symbolic));
  // For a 1000 by 200 matrix of doubles this adds 16,000 bytes for each right-hand side.
  bytes.perRightHandSide += 2 * sizeof(T) * longest;
  return bytes;
}

// Copies the matrix only if it is not general as it stands.
template <Element T>
std::optional<GeneralMatrix<T>> AsGeneral(const NorvMatrix<T>& matrix,
                                          const QRSymbolicRecord& record) {
  // Only this branch can come back empty. The other result borrows the caller's values and is
  // valid only as long as they are.
  if (matrix.structure.attributes.kind != NorvOrdinary || record.needsCleanup)
    return NormaliseMatrix(matrix, record.options);
  return GeneralMatrix<T>{PatternOf(matrix.structure), matrix.values};
}

}  // namespace

template <Element T>
bool CheckQRArguments(const NorvMatrix<T>& matrix, const NorvNumericFactorOptions&,
                      const ErrorFrame& errors) {
  // The fronts are assembled from the adjoint, which is either the matrix as stored or its
  // conjugated transpose. A plain transpose would need conjugation without transposition, which
  // neither path does.
  if (IsPlainComplexTranspose(matrix.structure.attributes))
    return errors.refuse("QR factorization can only factor matrix or its conjugate transpose\n");
  return CheckKind(matrix.structure, errors);
}

template <Element T>
NorvOpaqueFactorization<T> FactorQROneShot(NorvFactorizationType type, const NorvMatrix<T>& matrix,
                                           const NorvSymbolicFactorOptions& symbolicOptions,
                                           const NorvNumericFactorOptions& options) {
  // The unchecked entry point comes straight here, and must refuse too.
  const ErrorFrame errors(symbolicOptions.errorHandler);
  if (!CheckQRArguments(matrix, options, errors))
    return EmptyFactorization<T>(NorvStatusBadArgument);

  NorvOpaqueFactorization<T> factored = {
      .statusCode = NorvStatusIncomplete,
      .symbolicFactorization = AnalyseQR(type, PatternOf(matrix.structure), symbolicOptions)};
  NorvOpaqueSymbolicFactorization& symbolic = factored.symbolicFactorization;
  symbolic.attributes.kind = NorvOrdinary;
  if (!IsValid(symbolic)) {
    // The reason for the failure moves to the factorization's own status, and the symbolic part is
    // left as incomplete.
    factored.statusCode = std::exchange(symbolic.statusCode, NorvStatusIncomplete);
    return factored;
  }

  // Allocated ahead of the factors, so a failure here leaves no factor storage behind. The result
  // still carries the symbolic part.
  const Allocation workspace(symbolicOptions, WorkspaceBytes<T>(symbolic));
  if (!workspace) {
    errors.report("Failed to allocate workspace of size %ld for QR Numeric factorization.",
                  workspace.size());
    return factored;
  }
  PrepareQR(factored, matrix, options, nullptr);
  // This must follow PrepareQR, which sets the value. For 200 columns of doubles it goes from 3200
  // to 1600 bytes, one element for each column.
  if (!KeepsQ(symbolic)) factored.solveWorkspacePerRightHandSide /= 2;  // Still enough.
  // Without numericData, PrepareQR has already reported the failure, and the status is still
  // incomplete.
  if (factored.numericData) RefactorQR(matrix, factored, options, workspace.data());
  return factored;
}

template <Element T>
void PrepareQR(NorvOpaqueFactorization<T>& factored, const NorvMatrix<T>&,
               const NorvNumericFactorOptions& options, void* factorStorage) {
  const NorvOpaqueSymbolicFactorization& symbolic = factored.symbolicFactorization;
  const SolveWorkspace bytes = SolveWorkspaceOf<T>(symbolic);
  factored.solveWorkspaceBase = bytes.base;
  factored.solveWorkspacePerRightHandSide = bytes.perRightHandSide;

  // Storage from the caller is used as it is. A new block must be detached, because the temporary
  // that holds it ends with this statement.
  if (!factorStorage)
    factorStorage = Allocation(OptionsOf(symbolic), FactorBytes<T>(symbolic)).detach();
  if (!factorStorage) {
    return ErrorsOf(symbolic).report("Failed to allocate space for QR factors of size %ld.",
                                     FactorBytes<T>(symbolic));
  }
  factored.numericData = LayOutQRFactorStorage<T>(symbolic, options, factorStorage);
}

template <Element T>
void RefactorQR(const NorvMatrix<T>& matrix, NorvOpaqueFactorization<T>& factored,
                const NorvNumericFactorOptions&, void* workspace) {
  // Set first, so that a refactorization that stops early does not keep the success of the one
  // before.
  factored.statusCode = NorvStatusIncomplete;
  const QRFactor<T> factor(factored);
  std::optional<GeneralMatrix<T>> general = AsGeneral(matrix, factor.symbolic);
  if (!general) return;

  Carver carve(workspace, WorkspaceBytes<T>(factored.symbolicFactorization));
  // The old matrix is read in full before the assignment replaces it. The copy advances carve, so
  // the fronts get the part of the workspace that follows it.
  if (!factor.symbolic.storedColumnsAreRows) general = CopyTransposedMatrix(*general, carve);
  ConcludeFactoring(factored, FactorQRFronts(*general, factor, carve));
}

#define NORV_INSTANTIATE(T, Suffix)                                                                \
  template bool CheckQRArguments(const NorvMatrix<T>&, const NorvNumericFactorOptions&,            \
                                 const ErrorFrame&);                                               \
  template NorvOpaqueFactorization<T> FactorQROneShot(NorvFactorizationType, const NorvMatrix<T>&, \
                                                      const NorvSymbolicFactorOptions&,            \
                                                      const NorvNumericFactorOptions&);            \
  template void PrepareQR(NorvOpaqueFactorization<T>&, const NorvMatrix<T>&,                       \
                          const NorvNumericFactorOptions&, void*);                                 \
  template void RefactorQR(const NorvMatrix<T>&, NorvOpaqueFactorization<T>&,                      \
                           const NorvNumericFactorOptions&, void*);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
