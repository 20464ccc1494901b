// The one-call solve of LSMR: its two stop rules and its progress lines.

#include "core/allocation.h"
#include "core/error_frame.h"
#include "iterative/driver_options.h"
#include "iterative/lsmr.h"

namespace norv {
namespace {

// For progress lines, where a column that is already solved would show 0 / 0.
template <typename R>
R Ratio(R numerator, R denominator) {
  return numerator == 0 ? 0 : numerator / denominator;
}

// Too small to change 1 in double precision, whatever the element type.
bool IsNegligible(double t) { return 1 + t <= 1; }

// Runs one solve. The converged_ flags are shared with lsmr_, which holds a pointer to them, so a
// flag set here after one step is there for the next. The methods are const yet write, since the
// spans only point into the workspace.
template <Element T>
class LSMRDriver {
 public:
  LSMRDriver(const NorvLSMROptions& options, const LinearSystem<T>& system, Carver carve,
             CheckedSize stateBytes)
      : options_(options),
        system_(system),
        converged_(carve.takeFilled(system.nrhs(), false)),
        initialAlphas_(carve.take<R>(system.nrhs())),
        lsmr_(options, system, carve.take<std::byte>(stateBytes).data(), converged_.data()) {}

  // finish() runs whatever the outcome, also when the limit or the condition test cuts the
  // iteration short.
  NorvIterationStatus solve() const {
    const NorvIterationStatus status = lsmr_.start() ? NorvIterationAllConverged : iterate();
    lsmr_.finish();
    return status;
  }

 private:
  using R = Real<T>;

  bool usesResidualRule() const { return options_.stopRule == NorvStopRuleResidual; }

  // Without a positive limit, 4n steps are allowed. The product is taken in 64 bits: n =
  // 600,000,000 gives 2,400,000,000, which is cut to 2,147,483,647 instead of overflowing.
  int limit() const {
    if (options_.iterationLimit > 0) return options_.iterationLimit;
    return int(std::min<int64_t>(int64_t{4} * system_.n(), std::numeric_limits<int>::max()));
  }

  NorvIterationStatus iterate() const {
    for (int j = 0; j < system_.nrhs(); ++j) initialAlphas_[j] = lsmr_.column(j).alpha;
    reportStart();
    for (int iteration = 0; iteration < limit(); ++iteration) {
      lsmr_.step(iteration);
      for (int j = 0; j < system_.nrhs(); ++j) {
        // A flag once set stays set: a column that has passed is not tested again.
        if (converged_[j]) continue;
        // One column over the cap ends the solve for all of them, with no progress line for this
        // step.
        if (exceedsCondition(j)) return NorvIterationConditionExceeded;
        converged_[j] = hasConverged(j);
      }
      const bool done = std::ranges::find(converged_, false) == converged_.end();
      if (done || IsProgressDue(iteration, 10)) reportStep(iteration);
      if (done) return NorvIterationAllConverged;
    }
    return NorvIterationLimitReached;
  }

  // Works on 1 / cond, so an infinite estimate becomes 0 and is caught. A cap of 1e8 stops at 1 /
  // cond <= 1e-8; a cap of 0 leaves only the test against double rounding, near 1e16.
  bool exceedsCondition(int j) const {
    if (usesResidualRule() || lsmr_.column(j).finished) return false;
    const R reciprocal = 1 / lsmr_.column(j).recurrence.condA();
    return IsNegligible(reciprocal) ||
           (options_.conditionCap > 0 && reciprocal <= R(1 / options_.conditionCap));
  }

  bool hasConverged(int j) const {
    if (lsmr_.column(j).finished) return true;
    return usesResidualRule() ? meetsResidualRule(j) : meetsPublishedRule(j);
  }

  // This is |A^H r| <= |A^H b| rel + abs, divided by |b|. With |b| = 10, |A^H b| = 50 and both
  // tolerances 1e-6, the bound is 5e-6 + 1e-7 = 5.1e-6.
  bool meetsResidualRule(int j) const {
    const auto& estimates = lsmr_.column(j).recurrence;
    const R relativeTerm = initialAlphas_[j] * RelativeTolerance<T>(options_.relTolerance);
    return estimates.relativeNormAr() <= relativeTerm + options_.absTolerance / estimates.normb();
  }

  bool meetsPublishedRule(int j) const {
    const auto& estimates = lsmr_.column(j).recurrence;
    // With |A| = 10, |x| = 2 and |b| = 5, growth is 4, so tolerances of 1e-6 on b and 1e-8 on A
    // accept |r| / |b| up to 1.04e-6.
    const double growth = estimates.normA() * Norm(Column(system_.X, j)) / estimates.normb();
    const R compatible = estimates.relativeNormr();
    const R leastSquares = estimates.relativeNormAr() / (estimates.normA() * compatible);
    // The negligible tests end the solve at rounding level even with zero tolerances. If the
    // residual is exactly 0, leastSquares is no usable number, and the third test passes the
    // column.
    return IsNegligible(leastSquares) || leastSquares <= options_.absTolerance ||
           IsNegligible(R(compatible / (1 + growth))) ||
           compatible <= R(options_.rhsTolerance + options_.absTolerance * growth);
  }

  void reportStart() const {
    if (!options_.statusHandler) return;
    options_.statusHandler(
        "\n   Itn       y(1)           norm rbar    Abar'rbar Compatible    LS    norm Abar cond "
        "Abar\n");
    // The recurrence has not advanced yet, so its estimates are still initial values; this line is
    // built from alpha and beta.
    const auto& column = lsmr_.column(0);
    ReportProgress(options_.statusHandler, "%6d%17.9e+%17.9ei%17.9e%10.2e%10.2e%10.2e\n", 0, 0.0,
                   0.0, column.beta, column.beta * column.alpha, 1.0,
                   Ratio(column.alpha, column.beta));
  }

  void reportStep(int iteration) const {
    const auto& estimates = lsmr_.column(0).recurrence;
    const T y = system_.X.values[0];
    ReportProgress(options_.statusHandler,
                   "%6d%17.9e+%17.9ei%17.9e%10.2e%10.2e%10.2e%10.2e%10.2e\n", iteration,
                   std::real(y), std::imag(y), estimates.normr(), estimates.normAr(),
                   Ratio(estimates.relativeNormr(), usesResidualRule() ? initialAlphas_[0] : 1),
                   Ratio(estimates.normAr(), estimates.normr() * estimates.normA()),
                   estimates.normA(), estimates.condA());
  }

  const NorvLSMROptions& options_;
  const LinearSystem<T>& system_;
  // Must stay declared before lsmr_, whose initialiser takes converged_.data().
  std::span<bool> converged_;
  std::span<R> initialAlphas_;  // |A^H b| / |b|.
  LSMRIteration<T> lsmr_;
};

}  // namespace

template <Element T>
NorvIterationStatus Solve(const NorvLSMROptions& options, const LinearSystem<T>& system) {
  const ErrorFrame errors(options.errorHandler);
  if (options.stopRule != NorvStopRuleResidual && options.stopRule != NorvStopRuleLSMR)
    return errors.fail(NorvIterationBadArgument, "stopRule (%d) is not a valid NorvStopRule.\n",
                       options.stopRule);

  const CheckedSize stateBytes =
      GetLSMRStateSize<T>(options, system.preconditioned(), system.m(), system.n(), system.nrhs());
  // One T for each column covers its starting alpha, a real no larger than T. The 16 spare bytes
  // leave room for the gap that reals need after, say, three one-byte flags.
  const Allocation workspace(stateBytes + CheckedSize(system.nrhs()) * (sizeof(bool) + sizeof(T)) +
                             16);
  if (!workspace)
    return errors.fail(NorvIterationAllocationFailed, "Failed to allocate workspace of size %ld\n",
                       long(workspace.size()));
  return LSMRDriver<T>(options, system, Carver(workspace), stateBytes).solve();
}

#define NORV_INSTANTIATE(T, Suffix) \
  template NorvIterationStatus Solve(const NorvLSMROptions&, const LinearSystem<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
