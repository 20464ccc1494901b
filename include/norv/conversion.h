// Building sparse matrices. These functions have no error handler: a bad argument or a failed
// allocation stops the process.
#pragma once

#include <norv/companion.h>
#include <norv/matrix.h>

/// Builds a matrix from blockCount entries in any order. Entry k is the column-major block at
/// entryValues + k * blockSize^2, in block row entryRows[k] and block column entryColumns[k].
///
/// Repeated entries are summed. Entries outside the matrix, or outside the triangle of a triangular
/// kind, are dropped. NorvSymmetric entries in the other triangle are mirrored into the named one,
/// so give each only once; Hermitian ones stay where they are. Within a column, rows keep the order
/// in which they first appear.
///
/// For complex elements the word `attributes` is reread as a NorvComplexAttributes_t: ask for a
/// Hermitian matrix with std::bit_cast, or with {.kind = NorvSymmetric, .reserved = 1}.
///
/// The caller releases the result with NorvCleanup.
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
