// Reads MatrixMarket coordinate files (Boisvert, Pozo and Remington, 1996):
//
//   %%MatrixMarket matrix coordinate real symmetric
//   % comments
//   rows columns entries
//   row column value          counted from 1; a complex value is two numbers
//
// The entries must come column by column, so they go straight into compressed columns.

#include "io/formats.h"
#include "io/matrix_block.h"
#include "io/number_scanner.h"
#include "io/reading.h"

#include <strings.h>

#include <cstring>
#include <string_view>

namespace norv {
namespace {

struct Header {
  MatrixCounts counts;
  NorvMatrixKind kind = NorvOrdinary;
  bool isComplex = false;
};

// Removes the next word from `text`. It is empty when none is left.
std::string_view TakeWord(const char*& text) {
  constexpr char kSeparators[] = " \t\r\n";
  const char* const start = text + std::strspn(text, kSeparators);
  text = start + std::strcspn(start, kSeparators);
  return {start, text};
}

bool ParseBanner(const char* line, bool acceptsComplex, Header& header) {
  TakeWord(line);
  for (std::string_view word; !(word = TakeWord(line)).empty();) {
    const auto is = [&](std::string_view name) {
      return word.size() == name.size() && strncasecmp(word.data(), name.data(), name.size()) == 0;
    };
    if (is("general")) {
      header.kind = NorvOrdinary;
    } else if (is("symmetric")) {
      header.kind = NorvSymmetric;
    } else if (is("complex") && acceptsComplex) {
      header.isComplex = true;
    } else if (!is("matrix") && !is("coordinate") && !is("real") && !is("integer")) {
      return RefuseFile("Unsupported symbol in MatrixMarket header '%.*s'\n", int(word.size()),
                        word.data());
    }
  }
  return true;
}

bool ReadHeader(LineReader& lines, bool acceptsComplex, Header& header) {
  const char* line = nullptr;
  while ((line = lines.next()) && line[0] == '%') {
    const bool isBanner = std::string_view(line).starts_with("%%MatrixMarket");
    if (isBanner && !ParseBanner(line, acceptsComplex, header)) return false;
  }
  if (!line) return RefuseFile("File does not contain any non-comment lines.\n");
  MatrixCounts& counts = header.counts;
  return std::sscanf(line, "%ld %ld %ld", &counts.rows, &counts.columns, &counts.entries) == 3 ||
         RefuseFile("Matrix description line is malformed.\n");
}

struct Entry {
  int64_t row = 0;
  int64_t column = 0;
  double real = 0;
  double imaginary = 0;
};

// Collects the fields of one entry after another. An entry may span lines.
class EntryScanner {
 public:
  explicit EntryScanner(bool isComplex) : fieldCount_(isComplex ? 4 : 3) {}

  // False if the text does not go on with a number.
  bool takeField(NumberScanner& text) {
    const bool taken = field_ < 2
                           ? Assign(text.integer(), field_ == 0 ? entry_.row : entry_.column)
                           : Assign(text.real(), field_ == 2 ? entry_.real : entry_.imaginary);
    if (taken) field_ = (field_ + 1) % fieldCount_;
    return taken;
  }

  // The entry, if the field just taken was its last.
  const Entry* completed() const { return field_ == 0 ? &entry_ : nullptr; }

 private:
  template <typename Number>
  static bool Assign(std::optional<Number> number, Number& field) {
    if (number) field = *number;
    return number.has_value();
  }

  int fieldCount_;
  int field_ = 0;
  Entry entry_;
};

// Appends entries to the compressed columns of a block.
template <Element T>
class ColumnBuilder {
 public:
  ColumnBuilder(const MatrixBlock<T>& block, const MatrixCounts& counts)
      : block_(block), counts_(counts) {}

  // Entries beyond the announced count are checked for their order, and dropped.
  bool append(const Entry& entry) {
    if (entry.column < std::exchange(lastColumn_, entry.column))
      return RefuseFile("Error, columns are expected to appear in increasing order.\n");
    if (stored_ == counts_.entries) return true;
    if (entry.row < 1 || entry.row > counts_.rows || entry.column < 1 ||
        entry.column > counts_.columns) {
      return RefuseFile("Entry (%ld, %ld) lies outside the matrix.\n", entry.row, entry.column);
    }
    setPointersBefore(entry.column);
    block_.rows()[stored_] = int32_t(entry.row - 1);
    T& value = block_.values()[stored_++];
    value = Real<T>(entry.real);
    if constexpr (kIsComplex<T>) value.imag(Real<T>(entry.imaginary));
    return true;
  }

  bool finish() {
    if (stored_ < counts_.entries) {
      return RefuseFile("Error, coordinate list ended before reaching expected %ld entries.\n",
                        counts_.entries);
    }
    setPointersBefore(counts_.columns + 1);
    return true;
  }

 private:
  void setPointersBefore(int64_t end) {
    while (pointersSet_ < end) block_.pointers()[pointersSet_++] = stored_;
  }

  const MatrixBlock<T>& block_;
  MatrixCounts counts_;
  int64_t stored_ = 0;
  int64_t pointersSet_ = 0;
  int64_t lastColumn_ = 0;
};

// A line ends at the first text that is no number, which also disposes of comments.
template <Element T>
bool ReadEntries(LineReader& lines, const Header& header, const MatrixBlock<T>& block) {
  EntryScanner entries(header.isComplex);
  ColumnBuilder<T> columns(block, header.counts);
  while (const char* const line = lines.next()) {
    for (NumberScanner text(line); entries.takeField(text);) {
      if (text.runsOn()) return RefuseFile("Malformed number in entry lines.\n");
      if (const Entry* entry = entries.completed(); entry && !columns.append(*entry)) return false;
    }
  }
  return columns.finish();
}

}  // namespace

template <Element T>
NorvMatrix<T>* ReadMatrixMarket(std::FILE* file, std::span<char> title) {
  StoreTitle("MatrixMarket Matrix", title);
  LineReader lines(file);
  Header header;
  if (!ReadHeader(lines, kIsComplex<T>, header)) return nullptr;

  MatrixBlock<T> block(header.counts, /*hasValues=*/true);
  if (!CheckAllocated(block, header.counts) || !CheckShapeSuitsKind(header.counts, header.kind) ||
      !ReadEntries(lines, header, block) ||
      !CheckLowerTriangleIsWhole(header.kind, block.pointers(), block.rows())) {
    return nullptr;
  }
  block.structure().attributes = {.lowerTriangle = true, .kind = header.kind};
  return block.detach();
}

#define NORV_INSTANTIATE(T, Suffix) \
  template NorvMatrix<T>* ReadMatrixMarket(std::FILE*, std::span<char>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
