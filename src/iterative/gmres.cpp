// What the members of the GMRES family have in common: their checks and their one-call solve.

#include "iterative/gmres.h"

#include "core/error_frame.h"
#include "iterative/residual_driver.h"

namespace norv {
namespace {

bool CheckKindIsKnown(const NorvGMRESOptions& options) {
  // Relies on FGMRES having the highest value of the valid kinds.
  return options.gmresKind <= NorvGMRESKindFGMRES ||
         ErrorFrame(options.errorHandler)
             .refuse("gmresKind (%d) is not a valid NorvGMRESKind.\n", options.gmresKind);
}

}  // namespace

bool CheckCanStep(const NorvGMRESOptions& options, bool preconditioned) {
  const ErrorFrame errors(options.errorHandler);
  if (options.gmresKind == NorvGMRESKindFGMRES && !preconditioned) {
    return errors.refuse(
        "FGMRES requires a preconditioner.\n"
        "If no preconditioner is available, use GMRES or DQGMRES instead.\n");
  }
  // Zero passes; only a negative count is refused.
  return options.vectorCount >= 0 ||
         errors.refuse("vectorCount (%d) must not be negative.\n", options.vectorCount);
}

template <Element T>
void Iterate(const NorvGMRESOptions& options, const LinearSystem<T>& system,
             const StepArguments<T>& step) {
  if (IsRestarted(options)) IterateRestarted(options, system, step);
  if (options.gmresKind == NorvGMRESKindDQGMRES) IterateTruncated(options, system, step);
}

// Takes steps until the driver confirms convergence or the limit is reached. `steps` counts
// towards the limit and never goes back, while `iteration` counts from the latest start. If
// convergence found at steps = 7 is not confirmed, the next pass has steps = 8 but iteration = 0,
// which starts over.
template <Element T>
NorvIterationStatus Solve(const NorvGMRESOptions& options, const LinearSystem<T>& system) {
  if (!CheckKindIsKnown(options) || !CheckCanStep(options, system.preconditioned()))
    return NorvIterationBadArgument;
  ResidualDriver<T> driver(options, system);
  if (!driver.start(GetGMRESStateSize<T>(options, system.n(), system.nrhs())))
    return NorvIterationAllocationFailed;

  // Iteration -1 asks for the run to be wound up rather than for a further step.
  const auto finish = [&] { Iterate(options, system, driver.step(-1)); };
  int iteration = 0;
  for (int steps = 0; steps < driver.limit(); ++steps) {
    // With a period of 20, steps 0 to 19 are shown, then 20, 40 and so on.
    if (IsProgressDue(steps, VectorCount(options))) driver.reportProgress(steps);
    Iterate(options, system, driver.step(iteration++));
    if (!driver.flagConvergedColumns()) continue;

    // Near a breakdown the estimates are rounding noise. Finishing yields the true residual, which
    // either bears them out or is the one to start over from.
    finish();
    if (driver.confirmConvergedColumns(steps + 1)) {
      driver.reportProgress(steps + 1);
      return NorvIterationAllConverged;
    }
    iteration = 0;
  }
  // Zero means that no step was taken or that the last run was already finished in the loop, so
  // nothing is left to wind up.
  if (iteration > 0) finish();
  return driver.reportLimitReached();
}

// The templates are defined here, so other files can link only to the element types instantiated
// below.
#define NORV_INSTANTIATE(T, Suffix)                                                                \
  template void Iterate(const NorvGMRESOptions&, const LinearSystem<T>&, const StepArguments<T>&); \
  template NorvIterationStatus Solve(const NorvGMRESOptions&, const LinearSystem<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
