// Reads assembled Harwell-Boeing files (Duff, Grimes and Lewis, 1992):
//
//   title and key
//   TOTCRD PTRCRD INDCRD VALCRD [RHSCRD]      how many lines each section has
//   MXTYPE NROW NCOL NNZERO NELTVL            MXTYPE is three letters: values, symmetry, assembly
//   the Fortran format of each section
//   [a line on the right-hand sides]
//   column pointers, row indices, values      compressed columns, counted from 1

#include "io/formats.h"
#include "io/fortran_lines.h"
#include "io/matrix_block.h"
#include "io/number_scanner.h"
#include "io/reading.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace norv {
namespace {

// What the header lines declare, filled in the order of the file. The defaults matter: a count of
// right-hand side lines that the file omits stays 0. `type` has room for three letters and the
// terminator.
struct Header {
  Section pointers = {"pointer"};
  Section rows = {"row index"};
  Section values = {"value"};
  int64_t rightHandSideLines = 0;
  char type[4] = {};
  MatrixCounts counts;
  int64_t elementalEntries = 0;

  // Types may be in either case; the writer uses small letters. The cast keeps a negative char out
  // of toupper, where it would be undefined behaviour.
  int valueLetter() const { return std::toupper(uint8_t(type[0])); }
  int symmetryLetter() const { return std::toupper(uint8_t(type[1])); }
  int assemblyLetter() const { return std::toupper(uint8_t(type[2])); }
  // Decides both whether the block gets room for values and whether the value section is read.
  bool hasValues() const { return valueLetter() != 'P'; }
};

bool ReadTitle(LineReader& lines, std::span<char> title) {
  const char* const line = lines.next();
  if (!line) return RefuseFile("File is missing description line.\n");
  StoreTitle({line, std::strcspn(line, "\n")}, title);
  return true;
}

bool ReadLineCounts(LineReader& lines, Header& h) {
  const char* const line = lines.next();
  if (!line) return RefuseFile("File is missing header line 1.\n");
  // The total is skipped and does not add to `found`, so "10 2 3 5" gives 3 and is enough. A fifth
  // number is the optional count of right-hand side lines.
  const int found = std::sscanf(line, "%*d %ld %ld %ld %ld", &h.pointers.lineCount,
                                &h.rows.lineCount, &h.values.lineCount, &h.rightHandSideLines);
  // ForEachLine would take a negative count for an empty section, so it is refused here.
  const int64_t least = std::min({h.pointers.lineCount, h.rows.lineCount, h.values.lineCount});
  return (found >= 3 && least >= 0) || RefuseFile("Header line 1 is malformed.\n");
}

bool ReadTypeAndCounts(LineReader& lines, Header& h) {
  const char* const line = lines.next();
  if (!line) return RefuseFile("File is missing header line 2.\n");
  // All five fields are required, even the last, which must be 0 for an assembled matrix.
  return std::sscanf(line, "%3s %ld %ld %ld %ld", h.type, &h.counts.rows, &h.counts.columns,
                     &h.counts.entries, &h.elementalEntries) == 5 ||
         RefuseFile("Header line 2 is malformed.\n");
}

bool CheckValuesAndAssembly(const Header& h, bool isComplex) {
  const int letter = h.valueLetter();
  // Only this direction is refused. A real, integer or pattern file can be read into a complex
  // type.
  if (letter == 'C' && !isComplex)
    return RefuseFile("Cannot read complex-valued matrix into real-valued type.\n");
  if (letter != 'R' && letter != 'I' && letter != 'C' && letter != 'P')
    return RefuseFile("Unsupported matrix type.\n");
  return (h.assemblyLetter() == 'A' && h.elementalEntries == 0) ||
         RefuseFile("Elemental matrices are not supported (yet).\n");
}

template <Element T>
bool SetKind(const Header& h, NorvAttributesFor<T>& attributes) {
  const int letter = h.symmetryLetter();
  if (letter == 'U' || letter == 'R') return true;
  if (letter == 'S' && kIsComplex<T>) {
    return RefuseFile(
        "Symmetric matrices are not supported with complex-valued type (did you mean "
        "Hermitian?)\n");
  }
  if (letter == 'H' && !kIsComplex<T>) {
    return RefuseFile(
        "Hermitian matrices are not supported with real-valued type (did you mean Symmetric?)\n");
  }
  if (letter != 'S' && letter != 'H') return RefuseFile("Unsuported matrix type %s\n", h.type);
  // S now implies a real type and H a complex one, so the element type alone picks the kind. The
  // file holds the lower triangle of such a matrix.
  attributes = {.lowerTriangle = true, .kind = kIsComplex<T> ? NorvHermitian : NorvSymmetric};
  return CheckShapeSuitsKind(h.counts, attributes.kind);
}

bool ReadFormats(LineReader& lines, Header& h) {
  const char* const line = lines.next();
  if (!line) return RefuseFile("File is missing header line 3.\n");
  std::string_view formats = line;
  // Each call removes the group it reads, so the sections must be in the order of the file. A
  // format that is not understood has width 0 and is no error: its lines are then read by their
  // blanks alone.
  for (Section* section : {&h.pointers, &h.rows, &h.values})
    section->format = TakeFieldFormat(formats);
  return true;
}

// That line starts with a letter, so a file that announces it and leaves it out loses no pointers.
void SkipRightHandSideLine(LineReader& lines) {
  const char* const line = lines.next();
  // A line that starts with an integer is already the first pointer line, so it goes back to be
  // read again.
  if (line && NumberScanner(line).integer()) lines.putBack();
}

bool ReadPattern(LineReader& lines, const Header& h, std::span<int64_t> pointers,
                 std::span<int32_t> rows) {
  const auto storePointer = [&](size_t k, int64_t pointer) { pointers[k] = pointer - 1; };
  // Pointers count from 1 and the last one is one past the entries, hence the limit. For 5
  // entries, 1 3 3 6 is stored as 0 2 2 5, where the second column is empty.
  if (!ReadIntegers(lines, h.pointers, pointers.size(), h.counts.entries + 1, storePointer))
    return false;
  // Together these tests keep each column's range within the row indices and leave no entry
  // outside a column. Equal neighbours pass, as empty columns.
  if (pointers.front() != 0 || pointers.back() != h.counts.entries ||
      !std::ranges::is_sorted(pointers)) {
    return RefuseFile("Column pointers must ascend from 1 to %ld.\n", h.counts.entries + 1);
  }
  const auto storeRow = [&](size_t k, int64_t row) { rows[k] = int32_t(row - 1); };
  return ReadIntegers(lines, h.rows, rows.size(), h.counts.rows, storeRow);
}

template <Element T>
bool ReadValues(LineReader& lines, const Header& h, std::span<T> values) {
  if (h.valueLetter() == 'C') {
    // A complex number is laid out as its real part followed by its imaginary part, so n values
    // are read as 2n reals. Part 5 is the imaginary part of value 2.
    const std::span parts(reinterpret_cast<Real<T>*>(values.data()), 2 * values.size());
    return ReadReals(lines, h.values, parts.size(),
                     [&](size_t k, double part) { parts[k] = Real<T>(part); });
  }
  // For a complex type, assigning a real number also sets the imaginary part to zero.
  return ReadReals(lines, h.values, values.size(),
                   [&](size_t k, double value) { values[k] = Real<T>(value); });
}

}  // namespace

template <Element T>
NorvMatrix<T>* ReadHarwellBoeing(std::FILE* file, std::span<char> title) {
  LineReader lines(file);
  Header header;
  // Each step consumes the next line, so the order is that of the file. The type is checked before
  // anything is allocated for it.
  if (!ReadTitle(lines, title) || !ReadLineCounts(lines, header) ||
      !ReadTypeAndCounts(lines, header) || !CheckValuesAndAssembly(header, kIsComplex<T>)) {
    return nullptr;
  }
  MatrixBlock<T> block(header.counts, header.hasValues());
  // SetKind writes into the block's attributes, so it has to wait until the block is known to
  // exist.
  if (!CheckAllocated(block, header.counts) || !SetKind<T>(header, block.structure().attributes) ||
      !ReadFormats(lines, header)) {
    return nullptr;
  }
  if (header.rightHandSideLines > 0) SkipRightHandSideLine(lines);
  if (!ReadPattern(lines, header, block.pointers(), block.rows())) return nullptr;
  if (header.hasValues() && !ReadValues(lines, header, block.values())) return nullptr;
  const NorvMatrixKind kind = block.structure().attributes.kind;
  // This check needs the complete pattern, so it comes last. Only a matrix that passes is detached
  // and handed to the caller, who releases it with free(). Right-hand sides after the values are
  // not read.
  return CheckLowerTriangleIsWhole(kind, block.pointers(), block.rows()) ? block.detach() : nullptr;
}

#define NORV_INSTANTIATE(T, Suffix) \
  template NorvMatrix<T>* ReadHarwellBoeing(std::FILE*, std::span<char>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
