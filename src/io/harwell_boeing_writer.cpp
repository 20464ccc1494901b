// Writes assembled Harwell-Boeing files; harwell_boeing_reader.cpp shows their layout.
//
// A file knows nothing of views, blocks or triangular kinds, and holds a symmetric matrix as its
// lower triangle. So the matrix is first copied into that plain form, and the copy is printed.

#include "core/attributes.h"
#include "core/stored_elements.h"
#include "io/formats.h"
#include "io/matrix_block.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace norv {
namespace {

template <Element T>
bool IsWritable(const NorvMatrix<T>& A) {
  const NorvStructureFor<T>& s = A.structure;
  const NorvMatrixKind kind = s.attributes.kind;
  if (s.rowCount < 0 || s.columnCount < 0 || s.blockSize == 0) return false;
  if (int64_t{std::max(s.rowCount, s.columnCount)} * s.blockSize > INT32_MAX) return false;
  if (!IsValidKind(kind)) return false;
  if (kind != NorvOrdinary && s.rowCount != s.columnCount) return false;
  return A.values || EntryCount(s) == 0;
}

// The stored elements of scalar column j, and a unit diagonal where it keeps ascending rows
// ascending.
template <Element T>
void ForEachInStoredColumn(const NorvMatrix<T>& A, int j, const auto& visit) {
  const bool isLower = A.structure.attributes.lowerTriangle;
  const bool isUnit = A.structure.attributes.kind == NorvKindUnitTriangular;
  if (isUnit && isLower) visit(j, T{1});
  ForEachStoredElement(A, j, visit);
  if (isUnit && !isLower) visit(j, T{1});
}

// Calls visit(row, column, value) for each entry that the file is to hold.
template <Element T>
void ForEachFileEntry(const NorvMatrix<T>& A, const auto& visit) {
  NorvAttributesFor<T> attributes = A.structure.attributes;
  // A Hermitian matrix is its own adjoint, whatever imaginary parts its diagonal holds.
  if (attributes.kind == NorvHermitian && IsConjugated(attributes)) attributes.transposed = false;
  const int storedColumns = StoredShape(A.structure).columns;
  for (int j = 0; j < storedColumns; ++j) {
    ForEachInStoredColumn(A, j, [&](int i, T stored) {
      const auto [row, column] = attributes.transposed ? std::pair(j, i) : std::pair(i, j);
      const T value = ConjIf(IsConjugated(attributes), stored);
      if (IsMirrored(attributes.kind) && row < column) {
        visit(column, row, ConjIf(attributes.kind == NorvHermitian, value));
      } else {
        visit(row, column, value);
      }
    });
  }
}

// A stable counting sort by column, so a matrix that is already plain keeps its order.
template <Element T>
MatrixBlock<T> PlainCopy(const NorvMatrix<T>& A) {
  const Shape shape = LogicalShape(A.structure);
  int64_t entries = 0;
  ForEachFileEntry(A, [&](int, int, T) { ++entries; });
  MatrixBlock<T> plain({shape.rows, shape.columns, entries}, /*hasValues=*/true);
  if (!plain) return plain;

  // next[j] counts column j, then runs from its start to its end, which is column pointer j + 1.
  std::ranges::fill(plain.pointers(), 0);
  const std::span<int64_t> next = plain.pointers().subspan(1);
  ForEachFileEntry(A, [&](int, int column, T) { ++next[column]; });
  int64_t start = 0;
  for (int64_t& slot : next) start += std::exchange(slot, start);
  ForEachFileEntry(A, [&](int row, int column, T value) {
    plain.rows()[next[column]] = row;
    plain.values()[next[column]++] = value;
  });
  plain.structure().attributes.kind = A.structure.attributes.kind;
  return plain;
}

constexpr int kPointersPerLine = 3;
constexpr int kRowsPerLine = 6;
constexpr int kValuesPerLine = 2;

int64_t LineCount(int64_t items, int perLine) { return (items + perLine - 1) / perLine; }

template <typename Structure>
char SymmetryLetter(const Structure& s) {
  if (s.attributes.kind == NorvSymmetric) return 's';
  if (s.attributes.kind == NorvHermitian) return 'h';
  return s.rowCount == s.columnCount ? 'u' : 'r';
}

// Like fprintf, the Print functions return a negative number on failure.
template <Element T>
int PrintHeader(std::FILE* file, const char* title, const NorvStructureFor<T>& s) {
  constexpr int kHeaderLines = 4;
  const int64_t entries = EntryCount(s);
  const int64_t pointerLines = LineCount(int64_t{s.columnCount} + 1, kPointersPerLine);
  const int64_t rowLines = LineCount(entries, kRowsPerLine);
  const int64_t valueLines = LineCount(entries, kValuesPerLine);
  const int titleLength = int(std::min<size_t>(std::strcspn(title, "\n"), 72));
  return std::fprintf(file,
                      "%-72.*s00000000\n"
                      "%14ld %13ld %13ld %13ld\n"
                      "%c%ca            %13d %13d %13ld %13d\n"
                      "%16s%16s%20s\n",
                      titleLength, title,  //
                      kHeaderLines + pointerLines + rowLines + valueLines, pointerLines, rowLines,
                      valueLines,  //
                      kIsComplex<T> ? 'c' : 'r', SymmetryLetter(s), s.rowCount, s.columnCount,
                      entries, 0,  //
                      "(3I22)", "(6I12)", "(2E27.16)");
}

int PrintPointer(std::FILE* file, int64_t pointer) {
  return std::fprintf(file, "%22ld", pointer + 1);
}

int PrintRow(std::FILE* file, int32_t row) { return std::fprintf(file, "%12d", row + 1); }

// Seventeen significant digits identify a double.
template <Element T>
int PrintValue(std::FILE* file, T value) {
  if constexpr (kIsComplex<T>) {
    return std::fprintf(file, "%27.16e %27.16e", value.real(), value.imag());
  } else {
    return std::fprintf(file, "%27.16e", value);
  }
}

template <typename Item>
int PrintLines(std::FILE* file, std::span<Item> items, int perLine,
               int (*print)(std::FILE*, Item)) {
  for (size_t k = 0; k < items.size(); ++k) {
    if (const int result = print(file, items[k]); result < 0) return result;
    const bool endsLine = (k + 1) % perLine == 0 || k + 1 == items.size();
    if (endsLine && std::fputc('\n', file) == EOF) return EOF;
  }
  return 0;
}

}  // namespace

template <Element T>
int WriteHarwellBoeing(std::FILE* file, const char* title, const NorvMatrix<T>& matrix) {
  if (!IsWritable(matrix)) return -1;
  const MatrixBlock<T> plain = PlainCopy(matrix);
  if (!plain) return -1;

  int result = PrintHeader<T>(file, title ? title : "UNTITLED", plain.structure());
  if (result >= 0) result = PrintLines(file, plain.pointers(), kPointersPerLine, PrintPointer);
  if (result >= 0) result = PrintLines(file, plain.rows(), kRowsPerLine, PrintRow);
  if (result >= 0) result = PrintLines(file, plain.values(), kValuesPerLine, PrintValue<T>);

  // A full disk does not show while the text is still in the stream's buffer.
  return result < 0 ? result : std::fflush(file);
}

#define NORV_INSTANTIATE(T, Suffix) \
  template int WriteHarwellBoeing(std::FILE*, const char*, const NorvMatrix<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
