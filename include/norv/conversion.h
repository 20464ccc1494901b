// Building sparse matrices. These functions have no error handler: a bad argument or a failed
// allocation stops the process.
#pragma once

#include <norv/companion.h>
#include <norv/matrix.h>

/// Builds a matrix from blockCount entries in any order. Entry k is the column-major block at
/// entryValues + k * blockSize^2, in block row entryRows[k] and block column entryColumns[k].
///
/// Repeated entries are summed, and entries outside the matrix are dropped. Within a column, rows
/// keep the order in which they first appear. What lies outside the triangle that `attributes`
/// names, inside a diagonal block too, is
///   - dropped from a triangular matrix;
///   - added to its mirror image in a NorvSymmetric one, so give only one of a(i, j) and a(j, i);
///   - stored as given in a Hermitian one, where nothing will read it.
///
/// For complex elements the word `attributes` is reread as a NorvComplexAttributes_t: ask for a
/// Hermitian matrix with std::bit_cast, or with {.kind = NorvSymmetric, .reserved = 1}.
///
/// The counts must not be negative, and only NorvOrdinary may be non-square. Block size 0 gives a
/// pattern without values. The caller releases the result with NorvCleanup.
template <typename T>
NORV_API NorvMatrix<T> NorvConvertFromCoordinate(int32_t rowCount, int32_t columnCount,
                                                 int64_t blockCount, uint8_t blockSize,
                                                 NorvAttributes_t attributes,
                                                 const int32_t* entryRows,
                                                 const int32_t* entryColumns, const T* entryValues);

/// The same in the caller's memory, so without NorvCleanup. `storage` is 16-byte aligned and holds
/// (sizeof(T) * blockSize^2 + 4) * blockCount + 8 * columnCount + 36 bytes; `workspace` holds
/// rowCount 32-bit integers and is free again on return.
template <typename T>
NORV_API NorvMatrix<T> NorvConvertFromCoordinate(int32_t rowCount, int32_t columnCount,
                                                 int64_t blockCount, uint8_t blockSize,
                                                 NorvAttributes_t attributes,
                                                 const int32_t* entryRows,
                                                 const int32_t* entryColumns, const T* entryValues,
                                                 void* storage, void* workspace);

/// Copies a matrix of the companion library, after committing its pending updates. A matrix stored
/// by rows becomes a transposed view; the zeros of a dense one are left out. The caller releases
/// the result with NorvCleanup.
template <typename T>
NORV_API NorvMatrix<T> NorvConvertFromOpaque(norv_matrix<T>* matrix);
