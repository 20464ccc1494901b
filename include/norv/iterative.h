// Iterative solves, in one call or step by step. Each right-hand side runs its own recurrence and
// converges on its own, but one product serves them all. Everything happens on the calling thread.
#pragma once

#include <norv/iterative_method.h>
#include <norv/matrix.h>
#include <norv/operator.h>
#include <norv/preconditioner.h>

#include <cstddef>

/// Solves A X = B by CG or the GMRES family, starting from the X given, or the least-squares
/// problem by LSMR, starting from zero. Allocates one workspace with malloc for the call.
///
/// Bad arguments and a failed allocation go to the method's errorHandler. So does reaching the
/// iteration limit of CG or GMRES: WITHOUT A HANDLER, A SOLVE THAT DOES NOT CONVERGE STOPS THE
/// PROCESS. So do operands that NorvMultiply refuses, and LSMR on a complex A that is transposed
/// without being conjugated, whatever the handler.
template <typename T>
NORV_API NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrix<T> A,
                                       DenseMatrix<T> B, DenseMatrix<T> X);
template <typename T>
NORV_API NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrix<T> A,
                                       DenseVector<T> b, DenseVector<T> x);

/// The same with a Jacobi or column-scaling preconditioner, made for this call alone.
template <typename T>
NORV_API NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrix<T> A,
                                       DenseMatrix<T> B, DenseMatrix<T> X,
                                       NorvPreconditionerType type);
template <typename T>
NORV_API NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrix<T> A,
                                       DenseVector<T> b, DenseVector<T> x,
                                       NorvPreconditionerType type);

/// The same with a preconditioner that remains the caller's.
template <typename T>
NORV_API NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrix<T> A,
                                       DenseMatrix<T> B, DenseMatrix<T> X,
                                       NorvOpaquePreconditioner<T> preconditioner);
template <typename T>
NORV_API NorvIterationStatus NorvSolve(NorvIterativeMethod method, NorvMatrix<T> A,
                                       DenseVector<T> b, DenseVector<T> x,
                                       NorvOpaquePreconditioner<T> preconditioner);

/// The same with an operator in place of the matrix. Its shape is taken from B and X.
template <typename T>
NORV_API NorvIterationStatus NorvSolve(NorvIterativeMethod method,
                                       NorvMatrixOperator<T> applyOperator, DenseMatrix<T> B,
                                       DenseMatrix<T> X);
template <typename T>
NORV_API NorvIterationStatus NorvSolve(NorvIterativeMethod method,
                                       NorvVectorOperator<T> applyOperator, DenseVector<T> b,
                                       DenseVector<T> x);
template <typename T>
NORV_API NorvIterationStatus NorvSolve(NorvIterativeMethod method,
                                       NorvMatrixOperator<T> applyOperator, DenseMatrix<T> B,
                                       DenseMatrix<T> X,
                                       NorvOpaquePreconditioner<T> preconditioner);
template <typename T>
NORV_API NorvIterationStatus NorvSolve(NorvIterativeMethod method,
                                       NorvVectorOperator<T> applyOperator, DenseVector<T> b,
                                       DenseVector<T> x,
                                       NorvOpaquePreconditioner<T> preconditioner);

/// NorvGetStateSize_Double and its sisters: the bytes of state that NorvIterate needs for an m x n
/// operator. SIZE_MAX, which no allocation can have, if that overflows or a count is negative.
#define NORV_DECLARE(T, Suffix)                                                              \
  NORV_API size_t NorvGetStateSize_##Suffix(NorvIterativeMethod method, bool preconditioned, \
                                            int m, int n, int nrhs);
NORV_FOR_EACH_ELEMENT(NORV_DECLARE)
#undef NORV_DECLARE

/// One step, for a caller who owns the loop and decides when to stop. Allocates nothing, and reads
/// no limit or tolerance. `state` is aligned to 8 bytes, and need not be initialised.
///
///  1. For CG and the GMRES family, set R = B - A X. R has at least the rows of B.
///  2. Call with iteration 0, 1, 2 and so on. After each call R(0, j) measures column j: it is |r|
///     for CG and an estimate of |r| for the GMRES family. LSMR estimates |A^H r| there and, in as
///     many further rows as R has, |r|, |A| and cond(A); but if X = 0 solves every column, its
///     first call leaves R alone. Set converged[j], for good, to leave column j out from then on.
///  3. Call once with a negative iteration. Only now is X the solution, and R its residual.
///
/// Between calls change nothing but `converged`. Bad arguments go to the method's errorHandler, and
/// no step is made.
template <typename T>
NORV_API void NorvIterate(NorvIterativeMethod method, int iteration, const bool* converged,
                          void* state, NorvMatrixOperator<T> applyOperator, DenseMatrix<T> B,
                          DenseMatrix<T> R, DenseMatrix<T> X);
template <typename T>
NORV_API void NorvIterate(NorvIterativeMethod method, int iteration, const bool* converged,
                          void* state, NorvMatrixOperator<T> applyOperator, DenseMatrix<T> B,
                          DenseMatrix<T> R, DenseMatrix<T> X,
                          NorvOpaquePreconditioner<T> preconditioner);
