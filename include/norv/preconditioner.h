// Preconditioners for the iterative methods: two diagonal ones, or the caller's own.
#pragma once

#include <cblas.h>
#include <norv/matrix.h>

#include <cstdint>

using NorvPreconditionerType = int32_t;
enum : NorvPreconditionerType {
  NorvPreconditionerNone = 0,    ///< The empty record, which no solve accepts.
  NorvPreconditionerUser = 1,    ///< The caller fills in the record, and owns its payload.
  NorvPreconditionerJacobi = 2,  ///< Divides by the stored diagonal, where that is not zero.
  /// Divides by the 2-norms of the columns, except where the squared norm is below epsilon or
  /// overflows.
  NorvPreconditionerColumnScaling = 3
};

/// A preconditioner M. Copies of the record share its payload.
template <typename T>
struct NorvOpaquePreconditioner {
  NorvPreconditionerType preconditionerType = NorvPreconditionerNone;
  void* payload = nullptr;

  /// Y = M^-1 X, or Y = M^-H X if trans is CblasTrans (real elements) or CblasConjTrans (complex
  /// ones). For the plain product LSMR passes CblasNoTrans, but CG and the GMRES family pass 0.
  /// X and Y have one row per column of A, and either may be stored transposed.
  void (*apply)(void* payload, CBLAS_TRANSPOSE trans, DenseMatrix<T> X, DenseMatrix<T> Y) = nullptr;
};
NORV_SUFFIXED_ALIASES(NorvOpaquePreconditioner);

/// Makes a Jacobi or column-scaling preconditioner, which needs one NorvCleanup and does not refer
/// to A afterwards. Returns the empty record if there is no memory. Stops the process for any other
/// type, for an empty A, and for column scaling of an invalid kind or a non-square symmetric A.
template <typename T>
NORV_API NorvOpaquePreconditioner<T> NorvCreatePreconditioner(NorvPreconditionerType type,
                                                              NorvMatrix<T> A);

/// Frees a preconditioner that the library made. Stops the process for an empty or a user's record.
template <typename T>
NORV_API void NorvCleanup(NorvOpaquePreconditioner<T> preconditioner);
