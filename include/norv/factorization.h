// The direct solvers: factor, solve, refactor, clean up.
//
// Errors go to the errorHandler of the symbolic options. A handle whose analysis failed has no
// options, so solving with it, refactoring it or retaining it stops the process: test statusCode.
//
// Success means that the elimination ran to its end, not that the matrix is well conditioned or
// free of NaN. Where that is in doubt, check a residual.
#pragma once

#include <norv/matrix.h>
#include <norv/status.h>
#include <norv/symbolic.h>

#include <cstdint>

/// The zeroThreshold is absolute: a matrix whose entries are far from 1 needs scaling, and LU and
/// Cholesky are not scaled by default.
using NorvScalingMode = uint8_t;
enum : NorvScalingMode {
  NorvScalingModeDefault = 0,     ///< Equilibrates for LDL^T; nothing else is scaled.
  NorvScalingModeUser = 1,        ///< By scaleFactors; unscaled if that is NULL.
  NorvScalingModeEquilibrate = 2  ///< Brings the largest entry of each row and column near 1.
};

/// Start from the default record of the element type. QR reads none of these.
struct NorvNumericFactorOptions {
  uint32_t flags = 0;  ///< Reserved.
  NorvScalingMode scalingMode = NorvScalingModeDefault;

  /// An array of NorvReal<T> in the numbering of the matrix. Cholesky and LDL^T factor S A S, and
  /// have one element for each scalar row. LU factors R A C, and has one for each stored scalar
  /// row, then one for each stored scalar column. Solves undo the scaling.
  ///
  /// Read with NorvScalingModeUser; otherwise, unless NULL, it receives the factors used. The
  /// pointer is kept: a NorvRefactor without options reads or writes the array again.
  void* scaleFactors = nullptr;

  /// Threshold pivoting accepts a pivot this large relative to the rest of its column. Larger is
  /// more stable and delays more pivots. Above 0.5, LDL^T may find none at all, and fail. LU's
  /// default of 0.01 can lose digits without a sign in the status where the diagonal is weak or
  /// zero: on random five-point grids of order 400 with a zero diagonal, the backward error
  /// reached 8e-12, against 5e-14 at 0.1. Raise it for such matrices.
  double pivotThreshold = 0.01;

  /// A pivot candidate of smaller magnitude, after scaling, counts as zero. Bunch-Kaufman and LU
  /// with local pivoting put the square root of the machine epsilon in its place. Threshold
  /// pivoting drops an equation and an unknown whose whole row and column are that small: the
  /// status stays NorvStatusSuccess, and the solve sets that unknown to 0.
  ///
  /// The threshold is absolute, so it suits only a matrix whose entries are near 1. Only LDL^T is
  /// scaled by default. Unscaled, a well-conditioned positive definite float matrix multiplied by
  /// 1e-12 is all zero to LDL^T with threshold pivoting (x = 0, inertia (0, n, 0)) and to LU
  /// (x = 0), and Bunch-Kaufman leaves a backward error of 0.4, each with success. Scale such a
  /// matrix, or equilibrate it through the scalingMode.
  double zeroThreshold = 0x1p-52 * 1e-4;
};

template <typename T>
inline constexpr NorvNumericFactorOptions DefaultNumericFactorOptions =
    std::is_same_v<NorvReal<T>, double>
        ? NorvNumericFactorOptions{}
        : NorvNumericFactorOptions{.pivotThreshold = 0.1, .zeroThreshold = 0x1p-23 * 1e-4};

#define NORV_DECLARE(T, Suffix) \
  inline constexpr auto DefaultNumericFactorOptions_##Suffix = DefaultNumericFactorOptions<T>;
NORV_FOR_EACH_ELEMENT(NORV_DECLARE)
#undef NORV_DECLARE

/// A counted reference to a factorization and to its analysis. Every handle that the library
/// returns needs one NorvCleanup, whatever its status. Copying the record adds no reference.
template <typename T>
struct NorvOpaqueFactorization {
  NorvStatusCode statusCode = 0;
  NorvAttributesFor<T> attributes = {};  ///< Which view of the factored matrix this handle is.
  NorvOpaqueSymbolicFactorization symbolicFactorization = {};
  uint8_t callerOwnsStorage = 0;
  void* numericData = nullptr;

  /// A solve with k right-hand sides needs base + k * perRightHandSide bytes of workspace.
  uint64_t solveWorkspaceBase = 0;
  uint64_t solveWorkspacePerRightHandSide = 0;
};
NORV_SUFFIXED_ALIASES(NorvOpaqueFactorization);

/// Analyses and factors the matrix that Matrix stands for, whose arrays are not needed afterwards.
/// It can fail as the analysis does. Beyond that, these failures show only in the statusCode:
///   NorvStatusEliminationFailed  an unusable pivot; in LDL^T also no memory for delayed pivots;
///   NorvStatusSingular           a zero on the diagonal of R, or an LU singleton that is zero;
/// and these also reach the errorHandler:
///   NorvStatusBadArgument        a refused matrix or option;
///   NorvStatusIncomplete         a failed allocation, or an LU singleton that is a singular block.
/// A singleton is an entry that the pattern alone forces to be a pivot.
///
/// Cholesky fails at a NaN. LDL^T may succeed with entries that are not finite: they then show in
/// the solution, and the inertia means nothing.
///
/// An LU handle starts as the same view as Matrix, so it takes the same transposes.
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvFactor(NorvFactorizationType type, NorvMatrix<T> Matrix);
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvFactor(NorvFactorizationType type, NorvMatrix<T> Matrix,
                                               NorvSymbolicFactorOptions symbolicOptions,
                                               NorvNumericFactorOptions numericOptions);

/// Factors Matrix, which must have the very pattern and attributes that symbolicFactor analysed;
/// only its dimensions, block size and transposed bit are compared. Stops the process if the
/// analysis failed. If the factorization fails, storage that this call allocated is freed at once,
/// and the handle cannot be refactored.
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvFactor(NorvOpaqueSymbolicFactorization symbolicFactor,
                                               NorvMatrix<T> Matrix);
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvFactor(NorvOpaqueSymbolicFactorization symbolicFactor,
                                               NorvMatrix<T> Matrix,
                                               NorvNumericFactorOptions options);

/// The same in the caller's memory, 16-byte aligned and of the sizes that symbolicFactor states;
/// what is NULL is allocated. factorStorage must last until the last NorvCleanup, the workspace
/// only for the call. The allocate callback is then called only for delayed pivots, for the
/// contribution blocks of LU and, with threshold pivoting, a column of scratch, and by QR to copy a
/// matrix that is not NorvOrdinary or has repeated or out-of-range rows.
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvFactor(NorvOpaqueSymbolicFactorization symbolicFactor,
                                               NorvMatrix<T> Matrix,
                                               NorvNumericFactorOptions options,
                                               void* factorStorage, void* workspace);

/// Factors new values of the same pattern into the storage of *Factored, whatever its status was,
/// and sets its statusCode. Nothing else may use that storage meanwhile. Other handles to it keep
/// their own status, but solve with the new factor; if that was left unfinished, they refuse to
/// solve until a refactorization succeeds.
///
/// Without `options`, those of the first factorization apply, and its thresholds apply in any case.
/// If it was unscaled, so is this one; otherwise options that bring no scaling keep the last one.
/// `workspace` is not NULL, and has the size that the symbolic factorization states.
///
/// A matrix or options that NorvFactor would refuse, or a handle without storage, stop the process
/// even when there is an errorHandler.
template <typename T>
NORV_API void NorvRefactor(NorvMatrix<T> Matrix, NorvOpaqueFactorization<T>* Factored);
template <typename T>
NORV_API void NorvRefactor(NorvMatrix<T> Matrix, NorvOpaqueFactorization<T>* Factored,
                           NorvNumericFactorOptions options);
template <typename T>
NORV_API void NorvRefactor(NorvMatrix<T> Matrix, NorvOpaqueFactorization<T>* Factored,
                           void* workspace);
template <typename T>
NORV_API void NorvRefactor(NorvMatrix<T> Matrix, NorvOpaqueFactorization<T>* Factored,
                           NorvNumericFactorOptions options, void* workspace);

/// Solves A X = B, where A is the m x n matrix that the handle stands for: B has m rows, X has n,
/// and they do not overlap. With QR, X is the least-squares solution for a tall A and the
/// minimum-norm solution for a wide one.
///
/// CholeskyOfAtA of a matrix M solves with M^H M, or with M M^H if M is wide (not counting what is
/// ignored), and a view transposes that product. B and X both have as many rows as the product; n
/// will also do if that is more, and the surplus is copied.
///
/// A failed factorization, operands of the wrong shape, a NULL workspace and a failed allocation
/// are reported to the errorHandler and leave X as it was. The forms with a `workspace` (16-byte
/// aligned, of the size that the handle states) allocate nothing. The factorization is only read,
/// so several threads may solve with it at once.
template <typename T>
NORV_API void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseMatrix<T> B, DenseMatrix<T> X);
template <typename T>
NORV_API void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseMatrix<T> B, DenseMatrix<T> X,
                        void* workspace);
template <typename T>
NORV_API void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseVector<T> b, DenseVector<T> x);
template <typename T>
NORV_API void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseVector<T> b, DenseVector<T> x,
                        void* workspace);

/// The same in place. XB has max(m, n) rows for every type; B and X each start at its first.
template <typename T>
NORV_API void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseMatrix<T> XB);
template <typename T>
NORV_API void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseMatrix<T> XB, void* workspace);
template <typename T>
NORV_API void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseVector<T> xb);
template <typename T>
NORV_API void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseVector<T> xb, void* workspace);

/// Counts the positive, zero and negative eigenvalues of a matrix factored as
/// NorvFactorizationLDLTTPP, and returns 0. A pivot of the scaled matrix counts as zero if it is
/// below the zeroThreshold. Any other type, or a failed factorization, is reported to the
/// errorHandler; then the result is -1 and nothing is written.
template <typename T>
NORV_API int NorvGetInertia(NorvOpaqueFactorization<T> Factored, int* positiveCount, int* zeroCount,
                            int* negativeCount);

/// A handle to the same factor that solves with the transpose. It needs its own NorvCleanup. Stops
/// the process if Factored is a conjugate-transposed view. The view of a handle without storage
/// holds nothing, like a handle whose analysis failed.
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvGetTranspose(NorvOpaqueFactorization<T> Factored);

/// Likewise for the conjugate transpose. Stops the process if Factored is a transposed view.
template <typename R>
NORV_API NorvOpaqueFactorization<std::complex<R>> NorvGetConjugateTranspose(
    NorvOpaqueFactorization<std::complex<R>> Factored);

/// Adds a reference, which needs its own NorvCleanup. A failed factorization is reported to the
/// errorHandler, and the result then holds nothing and has the status NorvStatusBadArgument.
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvRetain(NorvOpaqueFactorization<T> Factored);

/// Drops whatever references the handle holds, whatever its status; the last one frees the memory
/// that the library allocated. Any thread may retain and clean up.
template <typename T>
NORV_API void NorvCleanup(NorvOpaqueFactorization<T> Factored);
