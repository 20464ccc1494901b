// Matrices in text files: MatrixMarket (read) and Harwell-Boeing (read and write).
//
// The caller opens and closes the stream. These functions never stop the process, and the numbers
// that they read and write do not depend on the locale.
#pragma once

#include <norv/matrix.h>

#include <cstddef>
#include <cstdio>

using NorvFileFormat = unsigned;
enum : NorvFileFormat {
  /// Assembled matrices: unsymmetric, rectangular, and symmetric (real elements) or Hermitian
  /// (complex elements). A pattern file gives NULL values. Right-hand sides are not read.
  NorvFileFormatHarwellBoeing = 0,

  /// Coordinate files, general or symmetric, with values, whose entries come column by column.
  NorvFileFormatMatrixMarket = 1
};

NORV_BEGIN_C_NAMES

/// NorvReadMatrix_Double and its three sisters read a matrix of block size 1. Entries keep the
/// file's order and repeats stay. A symmetric or Hermitian file must hold the lower triangle: one
/// with an entry that stands only above the diagonal is refused. Real files can be read as complex,
/// but not the reverse.
///
/// Unless NULL, `title` receives a string of at most titleLength - 1 characters: the first line of
/// a Harwell-Boeing file, or "MatrixMarket Matrix".
///
/// The record and its arrays are one block, which the caller releases with free(), not with
/// NorvCleanup. A file that is malformed, unsupported or too large for memory gives NULL and a
/// message on the standard error stream.
#define NORV_DECLARE(T, Suffix)                                                           \
  NORV_API NorvMatrix<T>* NorvReadMatrix_##Suffix(std::FILE* file, NorvFileFormat format, \
                                                  size_t titleLength, char* title);
NORV_FOR_EACH_ELEMENT(NORV_DECLARE)
#undef NORV_DECLARE

NORV_END_C_NAMES

/// Writes the matrix that `matrix` stands for, with enough digits to read back every bit, and
/// flushes the stream. Views and blocks are expanded, a symmetric or Hermitian matrix is written as
/// its lower triangle, and a triangular one as an ordinary matrix. The title, "UNTITLED" if NULL,
/// is cut to one line of 72 characters.
///
/// Returns 0, or a negative number if a write fails. Returns -1 with nothing written if `format` is
/// not NorvFileFormatHarwellBoeing, if the matrix has no values or an impossible shape or kind, or
/// if there is no memory for a copy of it.
template <typename T>
NORV_API int NorvWriteMatrix(std::FILE* file, NorvFileFormat format, const char* title,
                             NorvMatrix<T> matrix);
