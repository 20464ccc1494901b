// The matrix objects of the companion sparse-BLAS library, libNorvBLAS, as far as
// NorvConvertFromOpaque reads them. Norv carries a stand-in for that library's one function it
// calls.
#pragma once

#include <norv/element.h>

#include <cstdint>

/// The values of schemeCode. A line is a column or a row, whichever the scheme stores together.
enum : int32_t {
  NORV_COMPRESSED_COLUMNS = 2,
  NORV_COMPRESSED_ROWS = -2,
  NORV_DENSE_COLUMNS = 4,
  NORV_DENSE_ROWS = -4
};

/// The values of propertyCode that mean something to Norv; any other is a general matrix.
enum : int32_t {
  NORV_UPPER_TRIANGULAR = 1,
  NORV_LOWER_TRIANGULAR = 2,
  NORV_UPPER_SYMMETRIC = 4,
  NORV_LOWER_SYMMETRIC = 8
};

template <typename T>
struct norv_storage_record {
  int32_t schemeCode = 0;
  T* valueArray = nullptr;        ///< One per entry; for a dense scheme, the whole packed array.
  int64_t* indexArray = nullptr;  ///< Compressed schemes: each entry's place within its line.
  int64_t* startArray = nullptr;  ///< Compressed schemes: where each line starts, then the end.
};

template <typename T>
struct norv_matrix {
  int32_t propertyCode = 0;
  int64_t rows = 0;
  int64_t columns = 0;
  int64_t reserved[4] = {};
  norv_storage_record<T>* storageRecord = nullptr;  ///< NULL for a matrix without storage.
  uint64_t pendingUpdates = 0;  ///< Nonzero: norv_commit must run before the storage is read.
};
using norv_m_double = norv_matrix<double>;
using norv_m_float = norv_matrix<float>;
using norv_m_double_complex = norv_matrix<std::complex<double>>;
using norv_m_float_complex = norv_matrix<std::complex<float>>;

/// Applies the pending updates of a norv_matrix of any element type, and returns 0 once none is
/// left.
extern "C" NORV_API int32_t norv_commit(void* matrix);
