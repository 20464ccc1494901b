// The direct solvers: factor, solve, refactor, clean up.
//
// Errors go to the errorHandler of the symbolic options. A handle whose analysis failed has no
// options, so solving with it, refactoring it or retaining it stops the process: test statusCode.
#pragma once

#include <norv/matrix.h>
#include <norv/status.h>
#include <norv/symbolic.h>

#include <cstdint>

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

  /// An array of NorvReal<T>, one per scalar row; for LU, those of the stored rows and then those
  /// of the stored columns. Read with NorvScalingModeUser; otherwise, unless NULL, it receives the
  /// factors used.
  void* scaleFactors = nullptr;

  /// Threshold pivoting accepts a pivot this large relative to the rest of its column. Larger is
  /// more stable and delays more pivots.
  double pivotThreshold = 0.01;

  /// A pivot candidate of smaller magnitude counts as zero. LU with local pivoting puts the square
  /// root of the precision in its place. LU with threshold pivoting drops an equation and an
  /// unknown whose whole row and column are that small, and the solve sets that unknown to 0.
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

/// Analyses and factors Matrix, which is not needed afterwards. A numerical failure shows only in
/// the statusCode; refused arguments and failed allocations also reach the errorHandler.
///
/// An LU handle starts as the same view as Matrix, so it takes the same transposes.
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvFactor(NorvFactorizationType type, NorvMatrix<T> Matrix);
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvFactor(NorvFactorizationType type, NorvMatrix<T> Matrix,
                                               NorvSymbolicFactorOptions symbolicOptions,
                                               NorvNumericFactorOptions numericOptions);

/// Factors Matrix, which must have the very pattern that symbolicFactor analysed.
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvFactor(NorvOpaqueSymbolicFactorization symbolicFactor,
                                               NorvMatrix<T> Matrix);
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvFactor(NorvOpaqueSymbolicFactorization symbolicFactor,
                                               NorvMatrix<T> Matrix,
                                               NorvNumericFactorOptions options);

/// The same in the caller's memory, 16-byte aligned and of the sizes that symbolicFactor states;
/// what is NULL is allocated. factorStorage must last until the last NorvCleanup, the workspace
/// only for the call. Delayed pivots, and the contribution blocks of LU, still use the allocate
/// callback.
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvFactor(NorvOpaqueSymbolicFactorization symbolicFactor,
                                               NorvMatrix<T> Matrix,
                                               NorvNumericFactorOptions options,
                                               void* factorStorage, void* workspace);

/// Factors new values of the same pattern into the storage of *Factored, and sets its statusCode.
/// Other handles to that storage see the new factor but keep their own status. Without `options`,
/// those of the first factorization apply; its thresholds apply in any case. `workspace` has the
/// size that the symbolic factorization states.
///
/// A matrix that does not match the analysis, or a handle without storage, stops the process even
/// when there is an errorHandler.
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

/// Solves A X = B, where A is the matrix that the handle stands for. With QR, X is the
/// least-squares solution for a tall A and the minimum-norm solution for a wide one. With
/// CholeskyAtA the system is the smaller of A^H A and A A^H (the former for a square A), and a view
/// transposes that product. The factorization is only read, so several threads may solve with it at
/// once.
///
/// A failed factorization, operands of the wrong shape and a failed allocation are reported to the
/// errorHandler and leave X as it was. The forms with a `workspace` (16-byte aligned, of the size
/// that the handle states) allocate nothing.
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

/// The same in place. For an m x n matrix XB has max(m, n) rows; B and X each start at its first.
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
/// the process if Factored is a conjugate-transposed view.
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvGetTranspose(NorvOpaqueFactorization<T> Factored);

/// Likewise for the conjugate transpose. Stops the process if Factored is a transposed view.
template <typename R>
NORV_API NorvOpaqueFactorization<std::complex<R>> NorvGetConjugateTranspose(
    NorvOpaqueFactorization<std::complex<R>> Factored);

/// Adds a reference. A failed factorization is refused with NorvStatusBadArgument.
template <typename T>
NORV_API NorvOpaqueFactorization<T> NorvRetain(NorvOpaqueFactorization<T> Factored);

/// Drops whatever references the handle holds, whatever its status; the last one frees the memory
/// that the library allocated. Any thread may retain and clean up.
template <typename T>
NORV_API void NorvCleanup(NorvOpaqueFactorization<T> Factored);
