// NorvFactor of a pattern.

#include "core/attributes.h"
#include "direct/checks.h"
#include "direct/family.h"

#include <norv/symbolic.h>
#include <norv/unchecked/symbolic.h>

using namespace norv;

namespace {

// Checks a pattern before analysis and stops at the first refusal, so one bad call reports one
// reason. Real and complex structures share the checks through PatternOf, but the validity of the
// kind is tested on the caller's own structure.
template <typename Attributes>
bool CheckPattern(NorvFactorizationType type, const NorvBasicStructure<Attributes>& structure,
                  const ErrorFrame& errors) {
  const NorvMatrixStructure pattern = PatternOf(structure);
  if (pattern.columnCount < 1)
    return errors.refuse(".structure.columnCount must be greater than 0.\n");
  // An unknown type lands here too, because FamilyOf maps it to the symmetric family. With a
  // non-symmetric matrix it is therefore refused for the kind, and CheckKnownType below sees it
  // only if the matrix passes as symmetric and square.
  if (FamilyOf(type) == Family::kSymmetric) {
    if (pattern.attributes.kind != NorvSymmetric) {
      return errors.refuse("Requested symmetric factorization of non-symmetric %smatrix.\n",
                           std::same_as<Attributes, NorvAttributes_t> ? "" : "(Hermitian) ");
    }
    if (pattern.rowCount != pattern.columnCount) {
      return errors.refuse(
          "Matrix supposed to be symmetric (Hermitian), but rowCount != columnCount.\n");
    }
  }
  // Zero rows pass for QR and LU: a 0 x 3 pattern can be analysed, though CheckMatrix in
  // factor.cpp wants at least one row to factor. The symmetric family cannot get here with zero,
  // as its row count equals a column count of at least 1.
  if (pattern.rowCount < 0) return errors.refuse(".structure.rowCount must be non-negative.\n");
  return CheckKindIsValid(structure.attributes.kind, errors) && CheckKnownType(type, errors) &&
         CheckBlockSize(pattern, ".structure", errors);
}

template <typename Attributes>
NorvOpaqueSymbolicFactorization CheckAndAnalyse(NorvFactorizationType type,
                                                const NorvBasicStructure<Attributes>& structure,
                                                const NorvSymbolicFactorOptions& options) {
  if (!CheckPattern(type, structure, ErrorFrame(options.errorHandler))) {
    return {.statusCode = NorvStatusBadArgument};
  }
  return SymbolicOperationsFor(type).analyse(type, PatternOf(structure), options);
}

}  // namespace

NorvOpaqueSymbolicFactorization NorvFactor(NorvFactorizationType type,
                                           NorvMatrixStructure structure) {
  return CheckAndAnalyse(type, structure, DefaultSymbolicFactorOptions);
}

NorvOpaqueSymbolicFactorization NorvFactor(NorvFactorizationType type,
                                           NorvMatrixStructure structure,
                                           NorvSymbolicFactorOptions options) {
  return CheckAndAnalyse(type, structure, options);
}

NorvOpaqueSymbolicFactorization NorvFactor(NorvFactorizationType type,
                                           NorvMatrixStructureComplex structure) {
  return CheckAndAnalyse(type, structure, DefaultSymbolicFactorOptions);
}

NorvOpaqueSymbolicFactorization NorvFactor(NorvFactorizationType type,
                                           NorvMatrixStructureComplex structure,
                                           NorvSymbolicFactorOptions options) {
  return CheckAndAnalyse(type, structure, options);
}

// These entry points skip CheckPattern, so their callers must pass arguments that already satisfy
// it, and non-null pointers. The name does not choose the family: an LU type given to the
// Symmetric entry still runs the LU analysis.
#define NORV_DEFINE_ENTRY(Name)                                             \
  NorvOpaqueSymbolicFactorization _NorvSymbolicFactor##Name(                \
      NorvFactorizationType type, const NorvMatrixStructure* structure,     \
      const NorvSymbolicFactorOptions* options) {                           \
    return SymbolicOperationsFor(type).analyse(type, *structure, *options); \
  }
NORV_DEFINE_ENTRY(Symmetric)
NORV_DEFINE_ENTRY(QR)
NORV_DEFINE_ENTRY(LU)
