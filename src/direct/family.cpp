/*
 * Builds the tables of function pointers through which the entry points reach the symmetric, QR
 * and LU code. The type is mapped to a family by FamilyOf, and the matching table is returned by
 * value, so there is no shared state. The symmetric and LU families share one analysis driver and
 * one one-shot routine, each bound to its own analysis steps, while QR brings its own functions
 * for both.
 */
#include "direct/family.h"

#include "direct/factor.h"
#include "lu/refactor.h"
#include "lu/solve.h"
#include "lu/storage.h"
#include "qr/factor.h"
#include "qr/solve.h"
#include "symbolic/lu/analysis.h"
#include "symbolic/qr/analysis.h"
#include "symbolic/symmetric/analysis.h"
#include "symmetric/checks.h"
#include "symmetric/refactor.h"
#include "symmetric/solve.h"
#include "symmetric/storage.h"

namespace norv {
namespace {

// The steps are a template argument, not a captured variable, because only a lambda without
// captures converts to the plain function pointer that the table holds.
template <const AnalysisSteps& steps>
SymbolicOperations OperationsFrom() {
  return {[](NorvFactorizationType type, const NorvMatrixStructure& structure,
             const NorvSymbolicFactorOptions& options) {
            return Analyse(steps, type, structure, options);
          },
          steps.releaseRecord};
}

// Binds the steps at compile time, which gives AnalyseAndFactor the signature that factorOneShot
// needs.
template <const AnalysisSteps& steps, Element T>
NorvOpaqueFactorization<T> OneShotFrom(NorvFactorizationType type, const NorvMatrix<T>& matrix,
                                       const NorvSymbolicFactorOptions& symbolicOptions,
                                       const NorvNumericFactorOptions& numericOptions) {
  return AnalyseAndFactor(steps, type, matrix, symbolicOptions, numericOptions);
}

}  // namespace

SymbolicOperations SymbolicOperationsFor(NorvFactorizationType type) {
  switch (FamilyOf(type)) {
    case Family::kLU:
      return OperationsFrom<kLUAnalysis>();

    case Family::kQR:
      return {AnalyseQR, ReleaseQRSymbolicRecord};

    // Also taken for unknown types, so a table always comes back. Refusing such types is left to
    // the callers' checks.
    default:
      return OperationsFrom<kSymmetricAnalysis>();
  }
}

template <Element T>
NumericOperations<T> NumericOperationsFor(NorvFactorizationType type) {
  switch (FamilyOf(type)) {
    case Family::kLU:
      return {.accepts = CheckLUArguments<T>,
              .factorOneShot = OneShotFrom<kLUAnalysis, T>,
              .prepare = InitLUFactorStorage<T>,
              .refactor = RefactorLU<T>,
              .solve = SolveLU<T>,
              .releaseGrownBlocks = ReleaseGrownLUBlocks<T>};

    // QR has no grown blocks to free, so its last entry is null and ReleaseStorage tests it before
    // calling.
    case Family::kQR:
      return {.accepts = CheckQRArguments<T>,
              .factorOneShot = FactorQROneShot<T>,
              .prepare = PrepareQR<T>,
              .refactor = RefactorQR<T>,
              .solve = SolveQR<T>,
              .releaseGrownBlocks = nullptr};

    default:
      return {.accepts = CheckSymmetricArguments<T>,
              .factorOneShot = OneShotFrom<kSymmetricAnalysis, T>,
              .prepare = LayoutSymmetricFactorStorage<T>,
              .refactor = RefactorSymmetric<T>,
              .solve = SolveSymmetric<T>,
              .releaseGrownBlocks = ReleaseGrownSymmetricBlocks<T>};
  }
}

#define NORV_INSTANTIATE(T, Suffix) \
  template NumericOperations<T> NumericOperationsFor(NorvFactorizationType);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
