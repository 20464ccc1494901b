// Subfactors: views of the single pieces of a factorization, to solve and to multiply with.
//
// The pieces make up the factored matrix A as follows. ^H is the conjugate transpose.
//
//   Cholesky, LDL^T   S A S = P L D L^H P^T
//
//     The scaling S is diagonal, and I if nothing was scaled. P is the order of the analysis: the
//     fill-reducing ordering, rearranged into supernodes. L is lower triangular. Cholesky has no D.
//     For LDL^T, D has blocks of order 1 and 2 and L has a unit diagonal. Interchanges made for
//     stability are not part of P: where there were any, the equation holds, but L and D take those
//     shapes only after one more symmetric permutation.
//
//   QR                F = Q R P
//   CholeskyAtA   F^H F = (R P)^H (R P)
//
//     F is A, or A^H if A is wide (not counting what is ignored). Q has the shape of F and
//     orthonormal columns, and R is square and upper triangular.
//
//   LU              P^T A Q  is block lower triangular
//
//     P and Q are the orders of the analysis, again without the interchanges made for stability.
//     Here A is the matrix as it is stored, whatever its transposed bit says. P has the order of
//     its rows and Q that of its columns.
//
// Ignored rows and columns keep their place in all operands, and the permutations put them last.
// There L, D and R are those of the identity and the Q of QR is zero; the equations hold for the
// rest.
#pragma once

#include <norv/factorization.h>

#include <cstdint>

using NorvSubfactorType = uint8_t;
enum : NorvSubfactorType {
  NorvSubfactorPermutation = 1,  ///< P, of any factorization.

  /// S, of LDL^T. The product leaves an ignored row as it is, but the solve divides it too.
  NorvSubfactorScaling = 2,

  NorvSubfactorLowerFactor = 3,  ///< L, of Cholesky or LDL^T.
  NorvSubfactorDiagonal = 4,     ///< D, of LDL^T. A zero pivot gives 0, in the solve too.

  /// The halves of a solve with Cholesky or LDL^T. The view solves with S^-1 P L P^T, and its
  /// conjugate transpose with P D L^H P^T S^-1: together, with A. It has no product.
  NorvSubfactorPermutedScaledLower = 5,

  NorvSubfactorQ = 6,         ///< Q, of Householder QR or of LU. Its solve multiplies by Q^H.
  NorvSubfactorRFactor = 7,   ///< R, of QR or CholeskyAtA.
  NorvSubfactorRPermuted = 8  ///< R P, of the same. It has no product.
};

/// A counted reference to a factorization, which may thus outlive its other handles. A view holds
/// no values of its own: it follows every refactorization and update.
template <typename T>
struct NorvOpaqueSubfactor {
  NorvAttributesFor<T> attributes = {};  ///< The kind of the piece, and whether it is transposed.
  NorvSubfactorType subfactorType = 0;   ///< 0 in a failed view.
  NorvOpaqueFactorization<T> sourceFactorization = {};  ///< Its statusCode is that of the view.

  /// A solve or a product with k columns needs base + k * perRightHandSide bytes of workspace.
  uint64_t workspaceBase = 0;
  uint64_t workspacePerRightHandSide = 0;
};
NORV_SUFFIXED_ALIASES(NorvOpaqueSubfactor);

/// A view of one piece, which needs its own NorvCleanup. It is not transposed, even if Factored is.
///
/// A piece that this type of factorization does not have is reported to the errorHandler, and gives
/// a failed view with the status NorvStatusIncomplete. A failed factorization stops the process.
template <typename T>
NORV_API NorvOpaqueSubfactor<T> NorvCreateSubfactor(NorvSubfactorType subfactorType,
                                                    NorvOpaqueFactorization<T> Factored);

/// Solves M X = B, where M is the piece or its transpose, as the view says. The factorization is
/// only read, so several threads may use a view at once.
///
/// Operands of the wrong shape, a failed refactorization and a failed allocation are reported to
/// the errorHandler and leave X as it was; a failed view stops the process. The forms with a
/// `workspace` (16-byte aligned, of the size that the view states) allocate nothing.
template <typename T>
NORV_API void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> B, DenseMatrix<T> X);
template <typename T>
NORV_API void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> B, DenseMatrix<T> X,
                        void* workspace);
template <typename T>
NORV_API void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> B, DenseVector<T> X);
template <typename T>
NORV_API void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> B, DenseVector<T> X,
                        void* workspace);

/// The same in place. For an m x n piece XB has max(m, n) rows; B and X each start at its first,
/// and rows beyond X keep their values.
template <typename T>
NORV_API void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> XB);
template <typename T>
NORV_API void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> XB, void* workspace);
template <typename T>
NORV_API void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> XB);
template <typename T>
NORV_API void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> XB, void* workspace);

/// Y = M X, on the same terms. A piece that has no product is reported to the errorHandler too.
template <typename T>
NORV_API void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> X, DenseMatrix<T> Y);
template <typename T>
NORV_API void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> X, DenseMatrix<T> Y,
                           void* workspace);
template <typename T>
NORV_API void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> X, DenseVector<T> Y);
template <typename T>
NORV_API void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> X, DenseVector<T> Y,
                           void* workspace);

/// The same in place.
template <typename T>
NORV_API void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> XY);
template <typename T>
NORV_API void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> XY, void* workspace);
template <typename T>
NORV_API void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> XY);
template <typename T>
NORV_API void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> XY, void* workspace);

/// A view of the transpose, which needs its own NorvCleanup. A failed view is returned as it is.
/// Stops the process if Subfactor is a conjugate-transposed view.
template <typename T>
NORV_API NorvOpaqueSubfactor<T> NorvGetTranspose(NorvOpaqueSubfactor<T> Subfactor);

/// Likewise for the conjugate transpose. Stops the process if Subfactor is a transposed view.
template <typename R>
NORV_API NorvOpaqueSubfactor<std::complex<R>> NorvGetConjugateTranspose(
    NorvOpaqueSubfactor<std::complex<R>> Subfactor);

/// Adds a reference. A failed view stops the process.
template <typename T>
NORV_API NorvOpaqueSubfactor<T> NorvRetain(NorvOpaqueSubfactor<T> Subfactor);

/// Drops a reference; the last one frees the factorization. Harmless on a failed view.
template <typename T>
NORV_API void NorvCleanup(NorvOpaqueSubfactor<T> Subfactor);
