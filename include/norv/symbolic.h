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
  /// machine epsilon for one, which can cost half the digits, and the status does not show it.
  NorvFactorizationLDLTBunchKaufman = 3,
  NorvFactorizationLDLTTPP = 4,  ///< Threshold pivoting with delays. Gives the inertia.

  // For matrices of any shape and kind.
  NorvFactorizationHouseholderQR = 40,  ///< Least-squares and minimum-norm solutions.
  NorvFactorizationCholeskyOfAtA = 41,  ///< Only R: solves with A^H A, or A A^H if A is wide.

  // For NorvOrdinary matrices that are square once ignored rows and columns are left out.
  NorvFactorizationLUAuto = 80,              ///< Chooses NorvFactorizationLUThresholdPivoting.
  NorvFactorizationLUNoPivoting = 81,        ///< For diagonally dominant matrices.
  NorvFactorizationLULocalPivoting = 82,     ///< Pivots inside each supernode only.
  NorvFactorizationLUThresholdPivoting = 83  ///< Threshold pivoting with delays.
};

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
  NorvFlagSingleThread = 0x40000000,   ///< Cholesky and LDL^T run on the calling thread alone.
  NorvFlagNoAmalgamation = 0x80000000  ///< Cholesky, LDL^T and QR store no zeros to gain speed.
};

/// The analysis keeps a copy, whose callbacks serve every object later made from it.
struct NorvSymbolicFactorOptions {
  uint32_t flags = 0;  ///< NorvFlag bits.
  NorvOrderMethod orderMethod = NorvOrderMethodDefault;

  /// For each block column, its place in the factor (for LU: the block rows, then the block
  /// columns). Read with NorvOrderMethodUser; otherwise, unless NULL, it receives the ordering.
  /// QR orders the block rows instead if the matrix is wide (not counting what is ignored), and
  /// hands back only the orderings of AMD and METIS.
  int32_t* ordering = nullptr;

  /// Distinct scalar indices to leave out, ended by a negative value. For Cholesky and LDL^T each
  /// names a row and its column. For QR and LU of an m x n matrix, v < m names row v and m + v
  /// names column v. Given a list, QR also leaves out the rows and columns that are then empty. An
  /// unknown that it leaves out is zero in a minimum-norm solution, and not written in a
  /// least-squares one.
  int32_t* ignoreRowsAndColumns = nullptr;

  /// Returns 16-byte aligned memory, or NULL. May be called from several threads at once.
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

/// Orders and analyses a pattern for the given type of factorization. On failure the errorHandler
/// is told, and the result holds nothing and has the status NorvStatusBadArgument,
/// NorvStatusSingular (no values could give the pattern full rank; QR and LU) or
/// NorvStatusIncomplete.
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
