/*
 * Runs a symbolic analysis through the steps that a family supplies as a table of functions.
 * Analyse and AnalyseForOneShot both start from BeginAnalysis and hand the handle to RunSteps,
 * which checks, allocates, builds the record and has StateSizes store the numeric sizes. They
 * differ in the policy for overflows, in who keeps the workspace, and in how the status reaches
 * the handle.
 */
#include "symbolic/analysis.h"

#include "core/error_frame.h"
#include "core/reported_allocation.h"

namespace norv {
namespace {

// An analysis on its own and one inside a one-shot factorization report overflows differently.
struct OverflowPolicy {
  NorvStatusCode analysisWorkspace;  // The status when that size overflows.
  // Also the status for a factor size that overflows when namesFactorSize is false.
  NorvStatusCode numericWorkspace;
  bool namesFactorSize;  // Otherwise its overflow is reported as that of the numeric workspace.
};

// Needs a handle whose record is built, because both size functions read it. On failure the record
// is still there, and RunSteps releases it.
NorvStatusCode StateSizes(const AnalysisSteps& steps, OverflowPolicy policy,
                          NorvOpaqueSymbolicFactorization& symbolic, const ErrorFrame& errors) {
  const SizeByPrecision factor = steps.factorBytes(symbolic);
  const SizeByPrecision workspace = steps.numericWorkspaceBytes(symbolic);
  // The factor size is tested first, so where the policy names it, its message wins even if the
  // workspace overflows too.
  if (factor.overflowed() && policy.namesFactorSize) {
    return errors.fail(NorvStatusIncomplete, "Computation of factor size overflowed.\n");
  }
  if (factor.overflowed() || workspace.overflowed()) {
    return errors.fail(policy.numericWorkspace,
                       "Computation of workspace required for numeric factorization overflowed.\n");
  }
  // Reached only when all four sizes are valid, as WriteSizes takes their values without a check
  // of its own.
  WriteSizes(symbolic, workspace, factor);
  return NorvStatusSuccess;
}

// Leaves symbolic.statusCode alone and returns the outcome, which each caller stores in its own
// way. The workspace belongs to the caller, so it outlives this call.
NorvStatusCode RunSteps(const AnalysisSteps& steps, OverflowPolicy policy,
                        const NorvMatrixStructure& structure,
                        const NorvSymbolicFactorOptions& options,
                        NorvOpaqueSymbolicFactorization& symbolic, Allocation& workspace) {
  const ErrorFrame errors(options.errorHandler);
  // The step has already reported its reason, so no message is added here.
  if (!steps.accepts(structure, options)) return NorvStatusBadArgument;

  const CheckedSize bytes = steps.analysisWorkspaceBytes(structure, options);
  if (bytes.overflowed()) {
    return errors.fail(policy.analysisWorkspace,
                       "Computation of workspace required for symbolic analysis overflowed.\n");
  }
  workspace = AllocateOrReport(options, bytes);
  if (!workspace) return NorvStatusIncomplete;

  const NorvStatusCode built = steps.buildRecord(symbolic, structure, options, workspace.bytes());
  // A failed build keeps no record, so there is nothing to release on this path.
  if (built != NorvStatusSuccess) return built;

  const NorvStatusCode sized = StateSizes(steps, policy, symbolic, errors);
  if (sized != NorvStatusSuccess) {
    // The handle is returned to the caller even on failure. Clearing the pointer after the release
    // keeps it from referring to a record whose reference is gone.
    steps.releaseRecord(symbolic);
    symbolic.symbolicData = nullptr;
  }
  return sized;
}

// The Auto types are resolved before any step runs, so code that reads the handle sees a concrete
// type: LDLTAuto becomes LDLTTPP, for instance.
NorvFactorizationType StoredType(NorvFactorizationType requested) {
  if (requested == NorvFactorizationLDLTAuto) return NorvFactorizationLDLTTPP;
  if (requested == NorvFactorizationLUAuto) return NorvFactorizationLUThresholdPivoting;
  return requested;
}

}  // namespace

void WriteSizes(NorvOpaqueSymbolicFactorization& symbolic, SizeByPrecision workspace,
                SizeByPrecision factor) {
  symbolic.workspaceBytesSingle = workspace.singleBytes.value();
  symbolic.workspaceBytesDouble = workspace.doubleBytes.value();
  symbolic.factorBytesSingle = factor.singleBytes.value();
  symbolic.factorBytesDouble = factor.doubleBytes.value();
}

// The incomplete status stands until a caller replaces it, so a handle from an analysis that stops
// early does not pass for a finished one.
NorvOpaqueSymbolicFactorization BeginAnalysis(NorvFactorizationType type,
                                              const NorvMatrixStructure& structure) {
  return {.statusCode = NorvStatusIncomplete,
          .rowCount = structure.rowCount,
          .columnCount = structure.columnCount,
          .attributes = {.transposed = structure.attributes.transposed},
          .blockSize = structure.blockSize,
          .factorizationType = StoredType(type)};
}

NorvOpaqueSymbolicFactorization Analyse(const AnalysisSteps& steps, NorvFactorizationType type,
                                        const NorvMatrixStructure& structure,
                                        const NorvSymbolicFactorOptions& options) {
  const OverflowPolicy policy = {.analysisWorkspace = NorvStatusIncomplete,
                                 .numericWorkspace = steps.statusAfterSizeOverflow,
                                 .namesFactorSize = false};
  NorvOpaqueSymbolicFactorization symbolic = BeginAnalysis(type, structure);
  Allocation workspace;
  // Any failure goes into the handle as it is, since the handle is all that the caller gets back.
  symbolic.statusCode = RunSteps(steps, policy, structure, options, symbolic, workspace);
  return symbolic;
}

OneShotAnalysis AnalyseForOneShot(const AnalysisSteps& steps, NorvFactorizationType type,
                                  const NorvMatrixStructure& structure,
                                  const NorvSymbolicFactorOptions& options) {
  const OverflowPolicy policy = {.analysisWorkspace = NorvStatusBadArgument,
                                 .numericWorkspace = NorvStatusBadArgument,
                                 .namesFactorSize = true};
  OneShotAnalysis result = {NorvStatusIncomplete, BeginAnalysis(type, structure), {}};
  result.status = RunSteps(steps, policy, structure, options, result.symbolic, result.workspace);
  // Other outcomes stay in result.status alone. If the factor size overflows, that is
  // NorvStatusBadArgument, while the handle still says NorvStatusIncomplete.
  if (result.status == NorvStatusSuccess) result.symbolic.statusCode = NorvStatusSuccess;
  return result;
}

}  // namespace norv
