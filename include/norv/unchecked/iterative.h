// The entry points under iterative.h and preconditioner.h. A NULL preconditioner means none.
#pragma once

#include <norv/iterative.h>

// Declares the iterative solvers and their preconditioners once per element type, with the type in
// the suffix because C names cannot be overloaded. A solve runs from one call and returns a
// status, while an iterate call returns nothing: its caller passes the iteration number, the
// convergence flags and the state block, and gets progress back through X, R and that state. The
// state's size depends on the method, the shape, the number of right-hand sides and whether a
// preconditioner is used. The two calls take the operator and the preconditioner in opposite
// orders. NORV_DECLARE expands NORV_DECLARE_METHOD, so both must stay defined until
// NORV_FOR_EACH_ELEMENT has run.
NORV_BEGIN_C_NAMES

/* NorvSolve and NorvIterate for one method: _NorvCGSolve_Double, _NorvLSMRIterate_Float, ... */
#define NORV_DECLARE_METHOD(Method, T, Suffix)                                                 \
  NORV_API NorvIterationStatus _Norv##Method##Solve_##Suffix(                                  \
      const Norv##Method##Options* options, DenseMatrix<T>* X, const DenseMatrix<T>* B,        \
      NorvMatrixOperator<T> applyOperator, const NorvOpaquePreconditioner<T>* preconditioner); \
  NORV_API void _Norv##Method##Iterate_##Suffix(                                               \
      const Norv##Method##Options* options, int iteration, void* state, const bool* converged, \
      DenseMatrix<T>* X, const DenseMatrix<T>* B, DenseMatrix<T>* R,                           \
      const NorvOpaquePreconditioner<T>* preconditioner, NorvMatrixOperator<T> applyOperator);

#define NORV_DECLARE(T, Suffix)                                                        \
  NORV_DECLARE_METHOD(CG, T, Suffix)                                                   \
  NORV_DECLARE_METHOD(GMRES, T, Suffix)                                                \
  NORV_DECLARE_METHOD(LSMR, T, Suffix)                                                 \
  NORV_API size_t _NorvGetIterativeStateSize_##Suffix(                                 \
      const NorvIterativeMethod* method, bool preconditioned, int m, int n, int nrhs); \
  NORV_API NorvOpaquePreconditioner<T> _NorvCreatePreconditioner_##Suffix(             \
      NorvPreconditionerType type, const NorvMatrix<T>* A);                            \
  /* Frees the payload of the library's two types, and ignores any other. */           \
  NORV_API void _NorvReleaseOpaquePreconditioner_##Suffix(                             \
      const NorvOpaquePreconditioner<T>* preconditioner);
NORV_FOR_EACH_ELEMENT(NORV_DECLARE)
#undef NORV_DECLARE
#undef NORV_DECLARE_METHOD

NORV_END_C_NAMES
