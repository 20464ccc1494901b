// Sparse matrices, dense matrices and vectors: small records that point to arrays and are passed by
// value. They own nothing, except a matrix marked allocatedByLibrary.
#pragma once

#include <norv/element.h>

#include <cstdint>

/// How the stored entries are read. Every kind but NorvOrdinary must be square, and uses only the
/// triangle that lowerTriangle names; what is stored in the other one is ignored.
using NorvMatrixKind = uint32_t;
enum : NorvMatrixKind {
  NorvOrdinary = 0,
  NorvKindTriangular = 1,
  NorvKindUnitTriangular = 2,  ///< The diagonal is 1, whatever is stored there.
  NorvSymmetric = 3,           ///< a(j, i) = a(i, j), for complex elements too.
  NorvHermitian = 7            ///< a(j, i) = conj(a(i, j)). Complex elements only.
};

/// The attribute word of real matrices.
struct NorvAttributes_t {
  uint32_t transposed : 1 = 0;     ///< The object stands for the transpose of what is stored.
  uint32_t lowerTriangle : 1 = 0;  ///< Names the triangle as stored, not as viewed.
  NorvMatrixKind kind : 2 = NorvOrdinary;
  uint32_t reserved : 11 = 0;
  uint32_t allocatedByLibrary : 1 = 0;  ///< The arrays are one block, which NorvCleanup frees.
  uint32_t unused : 16 = 0;
};

/// The attribute word of complex matrices.
struct NorvComplexAttributes_t {
  uint32_t transposed : 1 = 0;
  uint32_t lowerTriangle : 1 = 0;
  NorvMatrixKind kind : 3 = NorvOrdinary;
  uint32_t conjugateTransposed : 1 = 0;  ///< Has an effect only together with transposed.
  uint32_t reserved : 9 = 0;
  uint32_t allocatedByLibrary : 1 = 0;
  uint32_t unused : 16 = 0;
};

/// A pattern in block compressed-column form. Block column c holds the blocks columnPointers[c] to
/// columnPointers[c + 1] - 1, in any order of rows. No entry point checks the column pointers, and
/// the scalar rows and columns must each number less than 2^31.
///
/// A block whose row lies outside the matrix is skipped. Blocks that repeat a position add up in
/// products, Cholesky, LDL^T and QR, but LU takes only the last: NorvConvertFromCoordinate gives a
/// matrix without repeats, which means the same to all.
template <typename Attributes>
struct NorvBasicStructure {
  int32_t rowCount = 0;               ///< In blocks.
  int32_t columnCount = 0;            ///< In blocks.
  int64_t* columnPointers = nullptr;  ///< columnCount + 1 of them, starting at 0.
  int32_t* rowIndexArray = nullptr;   ///< The block row of each stored block, counted from 0.
  Attributes attributes = {};
  uint8_t blockSize = 1;  ///< The side of the square dense block that each entry holds.
};
using NorvMatrixStructure = NorvBasicStructure<NorvAttributes_t>;
using NorvMatrixStructureComplex = NorvBasicStructure<NorvComplexAttributes_t>;

/// The attribute word and the pattern that go with element type T.
template <typename T>
using NorvAttributesFor =
    std::conditional_t<NorvIsComplex<T>, NorvComplexAttributes_t, NorvAttributes_t>;
template <typename T>
using NorvStructureFor = NorvBasicStructure<NorvAttributesFor<T>>;

/// A sparse matrix: one column-major block of values per stored entry, in the pattern's order.
template <typename T>
struct NorvMatrix {
  NorvStructureFor<T> structure = {};
  T* values = nullptr;
};
NORV_SUFFIXED_ALIASES(NorvMatrix);

/// A column-major array. With attributes.transposed it stands for its transpose (never conjugated),
/// so a row-major array can be passed as it lies. No other attribute is read.
template <typename T>
struct DenseMatrix {
  int32_t rowCount = 0;      ///< As stored.
  int32_t columnCount = 0;   ///< As stored.
  int32_t columnStride = 0;  ///< At least rowCount. Elements between columns are left alone.
  NorvAttributesFor<T> attributes = {};
  T* values = nullptr;
};
NORV_SUFFIXED_ALIASES(DenseMatrix);

template <typename T>
struct DenseVector {
  int32_t count = 0;
  T* values = nullptr;
};
NORV_SUFFIXED_ALIASES(DenseVector);

/// The transpose of A, sharing its arrays. Stops the process if A is a conjugate-transposed view.
template <typename T>
NORV_API NorvMatrix<T> NorvGetTranspose(NorvMatrix<T> A);

/// The conjugate transpose of A, sharing its arrays. Stops the process if A is a transposed view.
template <typename R>
NORV_API NorvMatrix<std::complex<R>> NorvGetConjugateTranspose(NorvMatrix<std::complex<R>> A);

/// Frees a matrix that a conversion allocated, and with it all its copies and views: call it once,
/// on any one of them. Stops the process if A is not marked allocatedByLibrary.
template <typename T>
NORV_API void NorvCleanup(NorvMatrix<T> A);
