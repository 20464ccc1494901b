#include "io/fortran_lines.h"

#include "core/carver.h"
#include "io/number_scanner.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <concepts>
#include <cstring>
#include <optional>

namespace norv {
namespace {

constexpr size_t kWidestField = 80;  // A whole punched card.

// 0 if the text does not start with digits.
size_t LeadingNumber(std::string_view text) {
  size_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

// Removes the next group from `text` and returns what is inside its outer parentheses.
std::string_view TakeGroup(std::string_view& text) {
  text.remove_prefix(std::min(text.find('('), text.size()));
  int64_t depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    depth += (text[i] == '(') - (text[i] == ')');
    if (depth == 0) return std::exchange(text, text.substr(i + 1)).substr(1, i - 1);
  }
  return {};
}

// Calls take(line) for each line of the section, until it returns false.
bool ForEachLine(LineReader& lines, const Section& section, const auto& take) {
  for (int64_t l = 0; l < section.lineCount; ++l) {
    const char* const line = lines.next();
    if (!line) return RefuseFile("File truncated in %s lines.\n", section.name);
    if (!take(line))
      return RefuseFile("Number malformed or out of range in %s lines.\n", section.name);
  }
  return true;
}

bool RefuseShortSection(const Section& section) {
  return RefuseFile("Too few numbers in %s lines.\n", section.name);
}

std::string_view TrimEnd(std::string_view line) {
  return line.substr(0, line.find_last_not_of(kBlanks) + 1);
}

// Fills one array from line after line. Each way of taking a line advances only if the whole line
// makes sense that way.
template <typename Number>
class ArrayFiller {
 public:
  using Store = std::function<void(size_t, Number)>;

  ArrayFiller(const FieldFormat& format, size_t count, int64_t largest, Store store)
      : format_(format), count_(count), largest_(largest), store_(std::move(store)) {}

  bool isFull() const { return stored_ == count_; }

  // Text straight after a number, such as the next one's sign, suggests fields that touch. It has a
  // plain reading too, for when the widths do not bear that out.
  bool takeLine(const char* line) {
    return takeWords(line, /*needsBlanks=*/true) || takeFields(line) ||
           takeWords(line, /*needsBlanks=*/false);
  }

  bool takeWords(const char* line, bool needsBlanks) {
    NumberScanner text(line);
    size_t k = stored_;
    for (; k < count_; ++k) {
      const std::optional<Number> number = Scan(text);
      if (!number) break;
      if (!inRange(*number) || text.runsOn() || (needsBlanks && !text.atWordEnd())) return false;
      store_(k, *number);
    }
    stored_ = k;
    return true;
  }

  bool takeFields(std::string_view line) {
    if (format_.width == 0) return false;
    line = TrimEnd(line);
    const size_t end = stored_ + std::min(count_ - stored_, format_.perLine);
    size_t k = stored_;
    for (; k < end && !line.empty(); ++k) {
      char field[kWidestField + 1] = {};
      line.remove_prefix(line.copy(field, format_.width));
      NumberScanner text(field);
      const std::optional<Number> number = Scan(text);
      if (!number || !text.atEnd() || !inRange(*number) || !looksWritten(field)) return false;
      store_(k, *number);
    }
    stored_ = k;
    return true;
  }

 private:
  static std::optional<Number> Scan(NumberScanner& text) {
    if constexpr (std::integral<Number>) {
      return text.integer();
    } else {
      return text.real();
    }
  }

  bool inRange(int64_t number) const { return 1 <= number && number <= largest_; }
  bool inRange(double) const { return true; }

  // Any run of digits can be cut into numbers. But Fortran ends an integer where its field ends,
  // and gives a real a decimal point, unless it is NaN or Inf.
  bool looksWritten(const char* field) const {
    return format_.isInteger ? std::isdigit(uint8_t(field[format_.width - 1]))
                             : std::strpbrk(field, ".Nn") != nullptr;
  }

  FieldFormat format_;
  size_t count_;
  int64_t largest_;
  Store store_;
  size_t stored_ = 0;
};

template <typename Number>
bool ReadLineByLine(LineReader& lines, const Section& section, ArrayFiller<Number> array) {
  return ForEachLine(lines, section, [&](const char* line) { return array.takeLine(line); }) &&
         (array.isFull() || RefuseShortSection(section));
}

// Whether the line is as long as some number of fields that its format allows.
bool HasWholeFields(std::string_view line, const FieldFormat& format) {
  const size_t length = TrimEnd(line).size();
  return format.width > 0 && length % format.width == 0 && length / format.width <= format.perLine;
}

// Integer values have neither a range nor a decimal point to betray that two of them touch, so no
// single line can tell. The whole section is read both ways, and the way that fills the array
// holds.
bool ReadIntegerValues(LineReader& lines, const Section& section, size_t count,
                       const ArrayFiller<double>::Store& store) {
  const Allocation block(CheckedSize(count) * 2 * sizeof(double));
  if (!block) return RefuseFile("Cannot hold %zu integer values.\n", count);
  Carver carve(block);
  const std::span<double> words = carve.take<double>(count);
  const std::span<double> fields = carve.take<double>(count);
  ArrayFiller<double> byBlanks(section.format, count, 0, [&](size_t k, double x) { words[k] = x; });
  ArrayFiller<double> byWidths(section.format, count, 0,
                               [&](size_t k, double x) { fields[k] = x; });

  bool blanksHold = true;
  bool widthsHold = true;
  const auto takeBothWays = [&](const char* line) {
    blanksHold = blanksHold && byBlanks.takeWords(line, /*needsBlanks=*/false);
    widthsHold = widthsHold && HasWholeFields(line, section.format) && byWidths.takeFields(line);
    return blanksHold || widthsHold;
  };
  if (!ForEachLine(lines, section, takeBothWays)) return false;
  blanksHold = blanksHold && byBlanks.isFull();
  widthsHold = widthsHold && byWidths.isFull();

  if (!blanksHold && !widthsHold) return RefuseShortSection(section);
  if (blanksHold && widthsHold && !std::ranges::equal(words, fields))
    return RefuseFile("The value lines read differently by their blanks and by their format.\n");
  for (size_t k = 0; k < count; ++k) store(k, blanksHold ? words[k] : fields[k]);
  return true;
}

}  // namespace

FieldFormat TakeFieldFormat(std::string_view& text) {
  const std::string_view group = TakeGroup(text);
  const size_t letter = group.find_first_of("IEDFGiedfg");
  const size_t widthStart = group.find_first_of(kDigits, letter);
  if (widthStart == group.npos) return {};
  FieldFormat format = {.width = LeadingNumber(group.substr(widthStart)),
                        .isInteger = group[letter] == 'I' || group[letter] == 'i'};
  if (format.width > kWidestField) return {};

  // In a nested format the count before the letter is not that of the whole line.
  const std::string_view before = group.substr(0, letter);
  const size_t repeat = LeadingNumber(before.substr(before.find_last_not_of(kDigits) + 1));
  if (repeat > 0 && before.find('(') == before.npos) format.perLine = repeat;
  return format;
}

bool ReadIntegers(LineReader& lines, const Section& section, size_t count, int64_t largest,
                  const std::function<void(size_t, int64_t)>& store) {
  return ReadLineByLine(lines, section,
                        ArrayFiller<int64_t>(section.format, count, largest, store));
}

bool ReadReals(LineReader& lines, const Section& section, size_t count,
               const std::function<void(size_t, double)>& store) {
  if (section.format.isInteger) return ReadIntegerValues(lines, section, count, store);
  return ReadLineByLine(lines, section, ArrayFiller<double>(section.format, count, 0, store));
}

}  // namespace norv
