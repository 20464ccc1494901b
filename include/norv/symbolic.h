// The symbolic factorization: a pattern ordered and analysed once, to be shared by any number of
// numeric factorizations of matrices with that pattern.
#pragma once

#include <norv/matrix.h>
#include <norv/status.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using NorvFactorizationType = uint8_t;
enum : NorvFactorizationType {
  // For real NorvSymmetric and complex NorvHermitian matrices.
  NorvFactorizationLLT = 0,             ///< Cholesky, for positive definite matrices.
  NorvFactorizationLDLTAuto = 1,        ///< Chooses NorvFactorizationLDLTTPP.
  NorvFactorizationLDLTNoPivoting = 2,  ///< For quasi-definite matrices.

  /// Pivots inside each supernode only. A column without a pivot there gets the square root of the
  /// machine epsilon for one. Such a static pivot can cost every digit, and the status does not
  /// show it: the 1 x 1 matrix [0] factors with success, and solves b = 1 as x = 6.7e7 in double.
  /// For indefinite matrices, choose NorvFactorizationLDLTAuto.
  NorvFactorizationLDLTBunchKaufman = 3,

  /// Threshold pivoting. Gives the inertia. A pivot that is too small is delayed to the parent
  /// supernode, which then holds more than the analysis foresaw. Each delayed column is stored
  /// once, and what the stated storage cannot hold comes from the allocate callback. If most pivots
  /// are delayed, as with a zero diagonal, the factor outgrows the estimate: on 3-D grids of side
  /// 24 and 30 with a diagonal of 1e-4 and 0, memory through the callbacks peaked at 3.0 times the
  /// stated size, or 3.3 and 3.6 times in a refactorization, which keeps large blocks to use
  /// again; and a refactorization took 12 times as long as with a dominant diagonal on one thread,
  /// 21 to 26 times on eight.
  NorvFactorizationLDLTTPP = 4,

  // For matrices of full rank, of any shape and kind. A complex one may be a conjugate-transposed
  // view, but not a transposed one.
  NorvFactorizationHouseholderQR = 40,  ///< Least-squares and minimum-norm solutions.
  NorvFactorizationCholeskyOfAtA = 41,  ///< Only R: solves with A^H A, or A A^H if A is wide.

  // For NorvOrdinary matrices that are square once ignored rows and columns are left out.
  NorvFactorizationLUAuto = 80,           ///< Chooses NorvFactorizationLUThresholdPivoting.
  NorvFactorizationLUNoPivoting = 81,     ///< For diagonally dominant matrices.
  NorvFactorizationLULocalPivoting = 82,  ///< Like Bunch-Kaufman, and at the same risk.

  /// Threshold pivoting with delays. A delayed pivot moves on to a later front, which then holds
  /// more than the analysis foresaw; each delayed row and column is stored once, and what the
  /// stated storage cannot hold comes from the allocate callback. If most pivots are delayed, the
  /// fronts approach a dense matrix: with a circuit-like matrix of order 8,000 and a pivotThreshold
  /// of 1, factoring took 0.9 to 1.2 times as long as a dense LU (LAPACK getrf on one thread), and
  /// its memory peaked at 0.56 times that of the dense matrix, 13 times the stated size.
  NorvFactorizationLUThresholdPivoting = 83
};

/// AMD and COLAMD leave out rows of more than about 10 sqrt(n) entries, n the number of columns,
/// but rows just shorter than that slow them more than linearly in n. On a chain of 400,000 with
/// 40 rows of 6,324 entries, AMD took 14 to 39 s and COLAMD 61 to 87 s, against 0.02 to 0.04 s
/// with the rows 0.2% longer; NorvOrderMethodMETIS analysed it for Cholesky and LU in 1.2 s.
using NorvOrderMethod = uint8_t;
enum : NorvOrderMethod {
  NorvOrderMethodDefault = 0,  ///< COLAMD for QR, otherwise AMD.
  NorvOrderMethodUser = 1,     ///< The ordering of the options; the natural one if that is NULL.
  NorvOrderMethodAMD = 2,      ///< Approximate minimum degree.
  NorvOrderMethodMETIS = 3,    ///< Nested dissection: slower to find, often better in 3-D.
  NorvOrderMethodCOLAMD = 4    ///< Column approximate minimum degree. QR only.
};

using NorvFlag = uint32_t;
enum : NorvFlag {
  /// Cholesky and LDL^T run on the calling thread alone. Otherwise they may use as many threads as
  /// the BLAS library is set to, but no more than it was set to during the analysis.
  NorvFlagSingleThread = 0x40000000,

  /// Cholesky, LDL^T and QR store no zeros to gain speed, and LU fewer.
  NorvFlagNoAmalgamation = 0x80000000
};

/// The analysis keeps a copy, whose callbacks serve every object later made from it. The two arrays
/// are needed only during the analysis.
struct NorvSymbolicFactorOptions {
  uint32_t flags = 0;  ///< NorvFlag bits.
  NorvOrderMethod orderMethod = NorvOrderMethodDefault;

  /// A permutation that gives each block its place, counted from 0:
  ///   Cholesky, LDL^T  one entry for each block column;
  ///   LU               one for each stored block row, then one for each stored block column;
  ///   QR               one for each block column, or for each block row if the matrix is wide
  ///                    (as viewed, and not counting what is ignored).
  ///
  /// It is read with NorvOrderMethodUser, and for LU must then put a stored entry on every diagonal
  /// position. With another method, unless NULL, it receives the ordering; COLAMD hands back none.
  /// The factor's own order may still differ, through the merging of supernodes and pivoting.
  int32_t* ordering = nullptr;

  /// Distinct scalar indices to leave out, ended by a negative value. For Cholesky and LDL^T each
  /// names a row and its column. For QR and LU of a matrix that is m x n as viewed, v < m names row
  /// v and m + v names column v. Given a list, QR also leaves out the rows and columns that are
  /// then empty. LU takes a list only with block size 1.
  ///
  /// B and X keep their full length, and the row of X for an unknown that is left out is
  ///   Cholesky, LDL^T, CholeskyOfAtA  the same row of B;
  ///   QR                              zero in a minimum-norm solve, else not written;
  ///   LU                              overwritten with a value of no meaning.
  int32_t* ignoreRowsAndColumns = nullptr;

  /// `allocate` returns 16-byte aligned memory, or NULL. Both may be called from several threads at
  /// once. METIS does not go through them.
  void* (*allocate)(size_t bytes) = std::malloc;
  void (*release)(void* block) = std::free;

  /// Without a handler, every error that would have reached it stops the process.
  NorvErrorHandler errorHandler = nullptr;
};
inline constexpr NorvSymbolicFactorOptions DefaultSymbolicFactorOptions = {};

/// A counted reference to an analysis. Copying the record adds no reference; NorvRetain does.
struct NorvOpaqueSymbolicFactorization {
  NorvStatusCode statusCode = 0;
  int32_t rowCount = 0;  ///< In blocks, as stored.
  int32_t columnCount = 0;
  NorvAttributes_t attributes = {};
  uint8_t blockSize = 0;
  NorvFactorizationType factorizationType = 0;  ///< What an Auto type chose, else as requested.
  void* symbolicData = nullptr;

  /// The memory of a numeric factorization in float and in double, for callers who supply their
  /// own. A complex type needs twice the figure of its precision.
  uint64_t workspaceBytesSingle = 0;
  uint64_t workspaceBytesDouble = 0;
  uint64_t factorBytesSingle = 0;
  uint64_t factorBytesDouble = 0;
};

/// Orders and analyses a pattern for the given type of factorization. The result serves every
/// element type, and does not refer to the pattern's arrays. It needs one NorvCleanup.
///
/// On failure the result holds nothing and its status is negative: NorvStatusBadArgument,
/// NorvStatusIncomplete (memory, or an orderMethod that the type does not offer), or
/// NorvStatusSingular if no values could give the pattern full rank (QR and LU). Every failure but
/// a singular QR pattern also goes to the errorHandler. So without one, even a structurally
/// singular LU pattern stops the process.
NORV_API NorvOpaqueSymbolicFactorization NorvFactor(NorvFactorizationType type,
                                                    NorvMatrixStructure structure);
NORV_API NorvOpaqueSymbolicFactorization NorvFactor(NorvFactorizationType type,
                                                    NorvMatrixStructure structure,
                                                    NorvSymbolicFactorOptions options);
NORV_API NorvOpaqueSymbolicFactorization NorvFactor(NorvFactorizationType type,
                                                    NorvMatrixStructureComplex structure);
NORV_API NorvOpaqueSymbolicFactorization NorvFactor(NorvFactorizationType type,
                                                    NorvMatrixStructureComplex structure,
                                                    NorvSymbolicFactorOptions options);

/// Adds a reference, which needs its own NorvCleanup. Stops the process if the analysis failed.
NORV_API NorvOpaqueSymbolicFactorization NorvRetain(NorvOpaqueSymbolicFactorization symbolicFactor);

/// Drops a reference; the last one frees the analysis. Numeric factorizations hold their own, so
/// they may outlive this call. Harmless on a failed analysis. Any thread may retain and clean up.
NORV_API void NorvCleanup(NorvOpaqueSymbolicFactorization symbolicFactor);
