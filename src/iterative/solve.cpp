// The one-call solves: each checks its arguments, and puts its matrix or closure before the method
// as an operator on blocks of vectors.

#include "iterative/checks.h"
#include "iterative/method.h"
#include "iterative/preconditioner.h"

#include <norv/multiply.h>
#include <norv/unchecked/iterative.h>

using namespace norv;

namespace {

// Only LSMR takes a system that is not square; for the other methods X and B must have equal
// counts.
bool CheckCounts(const NorvIterativeMethod& method, int m, int n) {
  return AcceptsShape(method, m, n) ||
         ErrorsOf(method).refuse("Counts of X (%d) and B (%d) do not match.", n, m);
}

// Stops at the first mismatch, so one call reports one error. A 5x3 matrix with two right-hand
// sides needs X to be 3x2 and B to be 5x2.
bool CheckOperandsFitMatrix(Shape a, Shape b, Shape x, const ErrorFrame& errors) {
  return CheckMatrixIsNotEmpty(a, errors) &&
         CheckMatch(x.columns == b.columns, "X", x, "B", b, errors) &&
         CheckMatch(x.rows == a.columns, "A", a, "X", x, errors) &&
         CheckMatch(b.rows == a.rows, "A", a, "B", b, errors);
}

bool CheckIsNotEmpty(const char* name, Shape shape, const ErrorFrame& errors) {
  return !IsEmpty(shape) ||
         errors.refuse("Bad dimensions for %s (%dx%d)\n", name, shape.rows, shape.columns);
}

// Accepts only types that can be built from the matrix alone. A user's preconditioner needs a
// record with its own function, and having none is expressed by the overload without this
// parameter.
bool CheckTypeNeedsNoRecord(NorvPreconditionerType type, const ErrorFrame& errors) {
  return (type != NorvPreconditionerNone && type != NorvPreconditionerUser) ||
         errors.refuse(
             "Invalid preconditioner type for this call: for no preconditioner, omit the "
             "parameter. User-supplied preconditioners must supply apply() method.");
}

template <Element T>
NorvMatrix<T> AdjointOf(const NorvMatrix<T>& A) {
  // The branch is chosen at compile time, so the conjugate form is never instantiated for a real
  // element type, where the plain transpose is already the adjoint.
  if constexpr (kIsComplex<T>) {
    return NorvGetConjugateTranspose(A);
  } else {
    return NorvGetTranspose(A);
  }
}

// Turns a matrix into the same kind of callable that a user's closure provides, so the methods
// need not know which they have. With addTo the product is added to Y; otherwise it replaces Y.
template <Element T>
auto ProductOperator(const NorvMatrix<T>& A) {
  return [A](bool addTo, CBLAS_TRANSPOSE trans, DenseMatrix<T> X, DenseMatrix<T> Y) {
    // Whatever is not CblasNoTrans is taken as the adjoint, so CblasTrans would conjugate a
    // complex matrix too.
    const NorvMatrix<T> viewed = trans == CblasNoTrans ? A : AdjointOf(A);
    addTo ? NorvMultiplyAdd(viewed, X, Y) : NorvMultiply(viewed, X, Y);
  };
}

// Lets an operator on vectors stand in for one on blocks. Only the row count and the values
// pointer are passed on, so X and Y must have a single column, as the blocks made from b and x do.
template <Element T>
auto VectorOperatorAdapter(NorvVectorOperator<T> applyOperator) {
  return [=](bool addTo, CBLAS_TRANSPOSE trans, DenseMatrix<T> X, DenseMatrix<T> Y) {
    applyOperator(addTo, trans, {X.rowCount, X.values}, {Y.rowCount, Y.values});
  };
}

// The last step shared by the checked solves. The lambda is compiled once for each options type,
// and that type picks the Solve overload; the method code decides at run time which one is called.
template <Element T>
NorvIterationStatus RunMethod(const NorvIterativeMethod& method, const LinearSystem<T>& system) {
  if (!CheckHasApply(system.preconditioner, ErrorsOf(method))) return NorvIterationBadArgument;
  return WithOptions(method, [&](const auto& options) { return Solve(options, system); });
}

// The shape checks come first because they compare X and B with A; CheckCounts then asks whether
// the method accepts the shape of A itself.
template <Element T>
NorvIterationStatus SolveWithMatrix(const NorvIterativeMethod& method, const NorvMatrix<T>& A,
                                    DenseMatrix<T> B, DenseMatrix<T> X,
                                    const NorvOpaquePreconditioner<T>* preconditioner = nullptr) {
  const Shape a = LogicalShape(A.structure);
  const bool valid = CheckOperandsFitMatrix(a, ShapeOf(B), ShapeOf(X), ErrorsOf(method)) &&
                     CheckCounts(method, a.rows, a.columns);
  if (!valid) return NorvIterationBadArgument;
  // The drivers keep a reference to this temporary system, which lives until RunMethod has
  // returned.
  return RunMethod<T>(method, {ProductOperator(A), preconditioner, B, X});
}

template <Element T>
NorvIterationStatus SolveWithOperator(const NorvIterativeMethod& method,
                                      NorvMatrixOperator<T> applyOperator, DenseMatrix<T> B,
                                      DenseMatrix<T> X,
                                      const NorvOpaquePreconditioner<T>* preconditioner = nullptr) {
  const ErrorFrame errors = ErrorsOf(method);
  const Shape x = ShapeOf(X);
  const Shape b = ShapeOf(B);
  // There is no matrix to compare with, so X and B can only be held against each other. A 5x2 B
  // with a 3x2 X passes for LSMR and is refused for CG.
  const bool match = x.columns == b.columns && AcceptsShape(method, b.rows, x.rows);
  const bool valid = CheckIsNotEmpty("X", x, errors) && CheckIsNotEmpty("B", b, errors) &&
                     CheckMatch(match, "X", x, "B", b, errors);
  if (!valid) return NorvIterationBadArgument;
  return RunMethod<T>(method, {applyOperator, preconditioner, B, X});
}

// The vector form. It checks the counts itself, as there are no columns to compare, and then
// treats b and x as matrices of one column.
template <Element T>
NorvIterationStatus SolveWithOperator(const NorvIterativeMethod& method,
                                      NorvVectorOperator<T> applyOperator, DenseVector<T> b,
                                      DenseVector<T> x,
                                      const NorvOpaquePreconditioner<T>* preconditioner = nullptr) {
  const ErrorFrame errors = ErrorsOf(method);
  const bool valid = (x.count >= 1 || errors.refuse("Bad dimension for x (%dx%d)\n", x.count, 1)) &&
                     CheckIsNotEmpty("b", {b.count, 1}, errors) &&
                     CheckCounts(method, b.count, x.count);
  if (!valid) return NorvIterationBadArgument;
  return RunMethod<T>(
      method, {VectorOperatorAdapter<T>(applyOperator), preconditioner, AsMatrix(b), AsMatrix(x)});
}

}  // namespace

template <typename T>
NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrix<T> A, DenseMatrix<T> B,
                              DenseMatrix<T> X) {
  return SolveWithMatrix(method, A, B, X);
}

// A vector is solved for as a matrix of one column, so both forms share their checks and their
// path.
template <typename T>
NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrix<T> A, DenseVector<T> b,
                              DenseVector<T> x) {
  return NorvSolve(method, A, AsMatrix(b), AsMatrix(x));
}

// Builds a preconditioner for this one solve and releases it afterwards. The checks all come
// before the allocation, so a refused call has nothing to free, and CreatePreconditioner requires
// CheckCanPrecondition to have passed.
template <typename T>
NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrix<T> A, DenseMatrix<T> B,
                              DenseMatrix<T> X, NorvPreconditionerType type) {
  const ErrorFrame errors = ErrorsOf(method);
  const Shape a = LogicalShape(A.structure);
  const bool valid = CheckOperandsFitMatrix(a, ShapeOf(B), ShapeOf(X), errors) &&
                     CheckTypeNeedsNoRecord(type, errors) &&
                     CheckCounts(method, a.rows, a.columns) &&
                     CheckCanPrecondition(type, A, errors);
  if (!valid) return NorvIterationBadArgument;

  const NorvOpaquePreconditioner<T> preconditioner = CreatePreconditioner(type, A);
  // The type was checked above, so None can only mean that memory ran out.
  if (preconditioner.preconditionerType == NorvPreconditionerNone)
    return NorvIterationAllocationFailed;
  const NorvIterationStatus status =
      RunMethod<T>(method, {ProductOperator(A), &preconditioner, B, X});
  // Runs for every status, as the result is held until the payload has been freed.
  ReleasePreconditioner(preconditioner);
  return status;
}

template <typename T>
NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrix<T> A, DenseVector<T> b,
                              DenseVector<T> x, NorvPreconditionerType type) {
  return NorvSolve(method, A, AsMatrix(b), AsMatrix(x), type);
}

// The record is the caller's and is not released here, so it can serve for further solves. Its
// address is that of the parameter, which lives as long as the call.
template <typename T>
NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrix<T> A, DenseMatrix<T> B,
                              DenseMatrix<T> X, NorvOpaquePreconditioner<T> preconditioner) {
  return SolveWithMatrix(method, A, B, X, &preconditioner);
}

template <typename T>
NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrix<T> A, DenseVector<T> b,
                              DenseVector<T> x, NorvOpaquePreconditioner<T> preconditioner) {
  return NorvSolve(method, A, AsMatrix(b), AsMatrix(x), preconditioner);
}

template <typename T>
NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrixOperator<T> applyOperator,
                              DenseMatrix<T> B, DenseMatrix<T> X) {
  return SolveWithOperator(method, applyOperator, B, X);
}

template <typename T>
NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvVectorOperator<T> applyOperator,
                              DenseVector<T> b, DenseVector<T> x) {
  return SolveWithOperator(method, applyOperator, b, x);
}

// As with a matrix, the payload of the record remains the caller's to release.
template <typename T>
NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrixOperator<T> applyOperator,
                              DenseMatrix<T> B, DenseMatrix<T> X,
                              NorvOpaquePreconditioner<T> preconditioner) {
  return SolveWithOperator(method, applyOperator, B, X, &preconditioner);
}

template <typename T>
NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvVectorOperator<T> applyOperator,
                              DenseVector<T> b, DenseVector<T> x,
                              NorvOpaquePreconditioner<T> preconditioner) {
  return SolveWithOperator(method, applyOperator, b, x, &preconditioner);
}

// Dense and Operator must be given as a pair, matrices with the matrix operator or vectors with
// the vector operator, since no other combination has an overload. Writing int for the result
// works only while NorvIterationStatus is an alias of int.
#define NORV_INSTANTIATE_FORMS(T, Dense, Operator)                                \
  template int NorvSolve(NorvIterativeMethod, NorvMatrix<T>, Dense<T>, Dense<T>); \
  template int NorvSolve(NorvIterativeMethod, NorvMatrix<T>, Dense<T>, Dense<T>,  \
                         NorvPreconditionerType);                                 \
  template int NorvSolve(NorvIterativeMethod, NorvMatrix<T>, Dense<T>, Dense<T>,  \
                         NorvOpaquePreconditioner<T>);                            \
  template int NorvSolve(NorvIterativeMethod, Operator<T>, Dense<T>, Dense<T>);   \
  template int NorvSolve(NorvIterativeMethod, Operator<T>, Dense<T>, Dense<T>,    \
                         NorvOpaquePreconditioner<T>);

// These entry points go straight to Solve, without the shape checks or the CheckHasApply test of
// NorvSolve. The options, X and B are dereferenced and must not be null; the preconditioner is
// passed on as a pointer. X comes before B here, but after it in the system.
#define NORV_DEFINE_DRIVER(Method, T, Suffix)                                                   \
  NorvIterationStatus _Norv##Method##Solve_##Suffix(                                            \
      const Norv##Method##Options* options, DenseMatrix<T>* X, const DenseMatrix<T>* B,         \
      NorvMatrixOperator<T> applyOperator, const NorvOpaquePreconditioner<T>* preconditioner) { \
    return Solve<T>(*options, {applyOperator, preconditioner, *B, *X});                         \
  }

#define NORV_INSTANTIATE(T, Suffix)                          \
  NORV_INSTANTIATE_FORMS(T, DenseMatrix, NorvMatrixOperator) \
  NORV_INSTANTIATE_FORMS(T, DenseVector, NorvVectorOperator) \
  NORV_DEFINE_DRIVER(CG, T, Suffix)                          \
  NORV_DEFINE_DRIVER(GMRES, T, Suffix)                       \
  NORV_DEFINE_DRIVER(LSMR, T, Suffix)
// Each element type gets ten forms of NorvSolve and three unchecked drivers.
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)
