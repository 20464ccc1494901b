// The step-by-step interface, in which the caller owns the loop and the state.

#include "iterative/checks.h"
#include "iterative/method.h"

#include <norv/unchecked/iterative.h>

using namespace norv;

namespace {

// Lets a caller drive a solver one iteration at a time. The caller asks for a state size, supplies
// that many bytes, and passes the same state to each call, where iteration 0 starts and a negative
// one finishes. The checked entry points bundle their arguments into a LinearSystem and
// StepArguments, validate them, and dispatch on the method code; the underscore-prefixed ones go
// straight to the Iterate overload of their options type.
template <Element T>
size_t StateSize(const NorvIterativeMethod& method, bool preconditioned, int m, int n, int nrhs) {
  const NorvIterativeMethod::Options& options = method.methodOptions;
  if (method.methodCode == NorvMethodLSMR)
    return GetLSMRStateSize<T>(options.lsmr, preconditioned, m, n, nrhs).value();
  // The preconditioned flag plays no part here, since the GMRES layouts always carve the work
  // block. DQGMRES in double precision with vectorCount 0 (so m = 16), n = 1000 and one right-hand
  // side takes (16 * 19 + 34 * 1000) * 8 = 274432 bytes.
  if (method.methodCode == NorvMethodGMRES)
    return GetGMRESStateSize<T>(options.gmres, n, nrhs).value();
  // Any other method code falls through to the CG size.
  return GetCGStateSize<T>(preconditioned, n, nrhs).value();
}

bool CheckSize(const char* name, Shape shape, const ErrorFrame& errors) {
  return !IsEmpty(shape) ||
         errors.refuse("Invalid size for %s (%dx%d).", name, shape.rows, shape.columns);
}

// Short-circuiting reports only the first problem found.
bool CheckShapes(const NorvIterativeMethod& method, Shape x, Shape b, Shape r) {
  const ErrorFrame errors = ErrorsOf(method);
  if (!CheckSize("X", x, errors) || !CheckSize("B", b, errors) || !CheckSize("R", r, errors))
    return false;
  if (x.columns != b.columns || r.columns != b.columns) {
    return errors.refuse("Sizes of X (%dx%d), B (%dx%d) and R (%dx%d) are inconsistent.", x.rows,
                         x.columns, b.rows, b.columns, r.rows, r.columns);
  }
  // ComputeResidual writes the leading b.rows rows of R, so a taller R is fine: with B 100x2, R
  // may be 120x2 but not 80x2.
  if (r.rows < b.rows) {
    return errors.refuse(
        "Sizes of residual matrix R(%dx%d) must be at least as large as right-hand side B (%dx%d).",
        r.rows, r.columns, b.rows, b.columns);
  }
  // The operator's shape is implied rather than passed: B gives its rows and X its columns.
  return CheckMatch(AcceptsShape(method, b.rows, x.rows), "X", x, "B", b, errors);
}

template <Element T>
void CheckedStep(const NorvIterativeMethod& method, const LinearSystem<T>& system,
                 const StepArguments<T>& step) {
  // Shapes come first, and the gmres options are read only if the method code selects them. These
  // checks run on every call, finishing ones included.
  const bool valid = CheckShapes(method, ShapeOf(system.X), ShapeOf(system.B), ShapeOf(step.R)) &&
                     CheckHasApply(system.preconditioner, ErrorsOf(method)) &&
                     (method.methodCode != NorvMethodGMRES ||
                      CheckCanStep(method.methodOptions.gmres, system.preconditioned()));
  // The generic lambda receives the method's own options type, and overload resolution then picks
  // the matching Iterate.
  if (valid) WithOptions(method, [&](const auto& options) { Iterate(options, system, step); });
}

}  // namespace

// The null preconditioner makes precondition() hand back its input, so M is the identity.
template <typename T>
void NorvIterate(NorvIterativeMethod method, int iteration, const bool* converged, void* state,
                 NorvMatrixOperator<T> applyOperator, DenseMatrix<T> B, DenseMatrix<T> R,
                 DenseMatrix<T> X) {
  CheckedStep<T>(method, {applyOperator, nullptr, B, X}, {iteration, state, converged, R});
}

// The preconditioner is a by-value parameter, so the pointer to it is good for this call only and
// must not be kept in the state. LSMR carves two more blocks here, so its state must have been
// sized with preconditioned set to true.
template <typename T>
void NorvIterate(NorvIterativeMethod method, int iteration, const bool* converged, void* state,
                 NorvMatrixOperator<T> applyOperator, DenseMatrix<T> B, DenseMatrix<T> R,
                 DenseMatrix<T> X, NorvOpaquePreconditioner<T> preconditioner) {
  CheckedStep<T>(method, {applyOperator, &preconditioner, B, X}, {iteration, state, converged, R});
}

// Nothing is validated on this path: options, X, B and R are dereferenced at once and must not be
// null, while a null preconditioner means there is none.
#define NORV_DEFINE_STEP(Method, T, Suffix)                                                     \
  void _Norv##Method##Iterate_##Suffix(                                                         \
      const Norv##Method##Options* options, int iteration, void* state, const bool* converged,  \
      DenseMatrix<T>* X, const DenseMatrix<T>* B, DenseMatrix<T>* R,                            \
      const NorvOpaquePreconditioner<T>* preconditioner, NorvMatrixOperator<T> applyOperator) { \
    Iterate<T>(*options, {applyOperator, preconditioner, *B, *X},                               \
               {iteration, state, converged, *R});                                              \
  }

// The templates are defined in this source file, so callers elsewhere link against these explicit
// instantiations.
#define NORV_INSTANTIATE(T, Suffix)                                                               \
  template void NorvIterate(NorvIterativeMethod, int, const bool*, void*, NorvMatrixOperator<T>,  \
                            DenseMatrix<T>, DenseMatrix<T>, DenseMatrix<T>);                      \
  template void NorvIterate(NorvIterativeMethod, int, const bool*, void*, NorvMatrixOperator<T>,  \
                            DenseMatrix<T>, DenseMatrix<T>, DenseMatrix<T>,                       \
                            NorvOpaquePreconditioner<T>);                                         \
  size_t NorvGetStateSize_##Suffix(NorvIterativeMethod method, bool preconditioned, int m, int n, \
                                   int nrhs) {                                                    \
    return StateSize<T>(method, preconditioned, m, n, nrhs);                                      \
  }                                                                                               \
  size_t _NorvGetIterativeStateSize_##Suffix(const NorvIterativeMethod* method,                   \
                                             bool preconditioned, int m, int n, int nrhs) {       \
    return StateSize<T>(*method, preconditioned, m, n, nrhs);                                     \
  }                                                                                               \
  NORV_DEFINE_STEP(CG, T, Suffix)                                                                 \
  NORV_DEFINE_STEP(GMRES, T, Suffix)                                                              \
  NORV_DEFINE_STEP(LSMR, T, Suffix)
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)
