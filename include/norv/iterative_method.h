// Choosing and configuring an iterative method. These are plain values that serve all four element
// types. In every field zero stands for the default, so name only what should differ:
//
//   NorvGMRES({.errorHandler = Complain, .gmresKind = NorvGMRESKindGMRES, .iterationLimit = 500})
#pragma once

#include <norv/element.h>
#include <norv/status.h>

#include <cstdint>

/// The result of a one-call solve.
using NorvIterationStatus = int;
enum : NorvIterationStatus {
  NorvIterationAllConverged = 0,        ///< Every right-hand side met its test.
  NorvIterationLimitReached = 1,        ///< X holds the last iterate.
  NorvIterationBadArgument = -1,        ///< X is untouched.
  NorvIterationConditionExceeded = -2,  ///< NorvStopRuleLSMR only. X holds the last iterate.
  NorvIterationAllocationFailed = -99   ///< X is untouched.
};

/// Receives a line of progress on the first right-hand side, valid only during the call.
using NorvStatusHandler = void (*)(const char* line);

/// Conjugate gradient, for a symmetric or Hermitian positive definite A and preconditioner.
///
/// A column has converged once |r| < relTolerance |r0| + absTolerance, or r = 0. Here r0 is the
/// residual of the starting X, and r the residual as the recurrence updates it, which rounding
/// parts from the true one by about epsilon |A| |x|: a tolerance below that means nothing. Nor
/// does success, if A is singular, b lies outside its range, and x has grown huge.
struct NorvCGOptions {
  /// Reaching the iteration limit counts as an error: WITHOUT A HANDLER IT STOPS THE PROCESS.
  NorvErrorHandler errorHandler = nullptr;
  int32_t iterationLimit = 0;  ///< By default 100. A negative limit allows no step.
  double absTolerance = 0;
  double relTolerance = 0;  ///< By default the square root of epsilon. Negative counts as none.
  NorvStatusHandler statusHandler = nullptr;
};

using NorvGMRESKind = uint8_t;
enum : NorvGMRESKind {
  NorvGMRESKindDQGMRES = 0,  ///< Orthogonalises against the last vectorCount vectors only.
  NorvGMRESKindGMRES = 1,    ///< Restarts every vectorCount steps.
  NorvGMRESKindFGMRES = 2    ///< Restarts too, and needs a preconditioner, which may vary.
};

/// The GMRES family, for any square A, preconditioned on the right.
///
/// Limit and tolerances are as in NorvCGOptions, and apply to the method's estimate of |r|. After k
/// steps that of DQGMRES can be too low by a factor of up to sqrt(k + 1). An estimate that the true
/// residual belies, as can happen with a singular A, does not count: the method starts over.
struct NorvGMRESOptions {
  /// Reaching the iteration limit counts as an error: WITHOUT A HANDLER IT STOPS THE PROCESS.
  NorvErrorHandler errorHandler = nullptr;
  NorvGMRESKind gmresKind = NorvGMRESKindDQGMRES;
  int32_t vectorCount = 0;  ///< By default 16. Must not be negative.
  int32_t iterationLimit = 0;
  double absTolerance = 0;
  double relTolerance = 0;
  NorvStatusHandler statusHandler = nullptr;
};

/// When a column of LSMR has converged. A and r are those of the damped, preconditioned problem.
using NorvStopRule = int32_t;
enum : NorvStopRule {
  /// |A^H r| <= relTolerance |A^H b| + absTolerance.
  NorvStopRuleResidual = 0,
  /// |r| <= rhsTolerance |b| + absTolerance |A| |x|, or |A^H r| <= absTolerance |A| |r|. The solve
  /// gives up once the estimate of cond(A) reaches conditionCap.
  NorvStopRuleLSMR = 1
};

/// LSMR, which minimises |A x - b|^2 + damping^2 |x|^2 for an A of any shape. It always starts from
/// x = 0. A preconditioner M acts on the right, and it is then M x that is damped. Once r, or its
/// part in the range of A, is down to rounding, x moves no more, however small the tolerances.
struct NorvLSMROptions {
  NorvErrorHandler errorHandler = nullptr;  ///< Reaching the iteration limit is no error here.
  double damping = 0;
  int32_t vectorCount = 0;  ///< How many recent vectors each new one is reorthogonalised against.
  NorvStopRule stopRule = NorvStopRuleResidual;
  double absTolerance = 0;
  double relTolerance = 0;  ///< As in NorvCGOptions.
  double rhsTolerance = 0;
  double conditionCap = 0;     ///< Unless positive, only the machine precision sets a cap.
  int32_t iterationLimit = 0;  ///< Unless positive, four times the number of unknowns.
  NorvStatusHandler statusHandler = nullptr;
};

/// Any other code is taken for NorvMethodCG.
using NorvMethodCode = int32_t;
enum : NorvMethodCode { NorvMethodCG = 0, NorvMethodGMRES = 1, NorvMethodLSMR = 2 };

struct NorvIterativeMethod {
  union Options {
    unsigned char bytes[256];
    NorvCGOptions cg;
    NorvGMRESOptions gmres;
    NorvLSMROptions lsmr;
  };

  NorvMethodCode methodCode = NorvMethodCG;
  Options methodOptions = {};  ///< Holds the record that methodCode names.
};

/// A method with default options, or with a copy of those given. Nothing is checked here.
NORV_API NorvIterativeMethod NorvConjugateGradient();
NORV_API NorvIterativeMethod NorvConjugateGradient(NorvCGOptions options);
NORV_API NorvIterativeMethod NorvGMRES();
NORV_API NorvIterativeMethod NorvGMRES(NorvGMRESOptions options);
NORV_API NorvIterativeMethod NorvLSMR();
NORV_API NorvIterativeMethod NorvLSMR(NorvLSMROptions options);
