#include "io/fortran_lines.h"

#include "io/number_scanner.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <concepts>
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

// One array on its way from the lines of a section to `store`.
template <typename Number>
class ArrayReader {
 public:
  using Store = std::function<void(size_t, Number)>;

  ArrayReader(const Section& section, size_t count, int64_t largest, const Store& store)
      : section_(section), count_(count), largest_(largest), store_(store) {}

  bool read(LineReader& lines) {
    for (int64_t l = 0; l < section_.lineCount; ++l) {
      const char* const line = lines.next();
      if (!line) return RefuseFile("File truncated in %s lines.\n", section_.name);
      if (!takeWords(line, Doubts::kFail) && !takeFields(line) && !takeWords(line, Doubts::kPass))
        return RefuseFile("Number malformed or out of range in %s lines.\n", section_.name);
    }
    return stored_ == count_ || RefuseFile("Too few numbers in %s lines.\n", section_.name);
  }

 private:
  // Two things suggest fields that touch, yet have a plain reading if the widths do not bear that
  // out: a sign straight after a number, and a line of integer values that is short of numbers.
  // (Indices that touch need no such hint, since they come out too large.)
  enum class Doubts { kFail, kPass };

  // Each way of taking a line advances stored_ only if the whole line makes sense that way.
  bool takeWords(const char* line, Doubts doubts) {
    NumberScanner text(line);
    size_t k = stored_;
    for (; k < count_; ++k) {
      const std::optional<Number> number = Scan(text);
      if (!number) break;
      if (!inRange(*number) || (text.runsOn() && !text.atSign())) return false;
      if (doubts == Doubts::kFail && text.atSign()) return false;
      store_(k, *number);
    }
    if (doubts == Doubts::kFail && holdsIntegerValues() && k < endOfFullLine()) return false;
    stored_ = k;
    return true;
  }

  // Any run of digits can be cut into integers, so those must end where their fields end, and
  // values, which have no range to keep to, must fill the line exactly.
  bool takeFields(std::string_view line) {
    const FieldFormat& format = section_.format;
    if (format.width == 0) return false;
    line = line.substr(0, line.find_last_not_of(kBlanks) + 1);
    size_t k = stored_;
    for (; k < endOfFullLine() && !line.empty(); ++k) {
      char field[kWidestField + 1] = {};
      line.remove_prefix(line.copy(field, format.width));
      if (format.isInteger && !std::isdigit(uint8_t(field[format.width - 1]))) return false;
      NumberScanner text(field);
      const std::optional<Number> number = Scan(text);
      if (!number || !text.atEnd() || !inRange(*number)) return false;
      store_(k, *number);
    }
    if (holdsIntegerValues() && (k < endOfFullLine() || !line.empty())) return false;
    stored_ = k;
    return true;
  }

  bool holdsIntegerValues() const {
    return section_.format.isInteger && std::floating_point<Number>;
  }

  // Where stored_ would stand after a line as full as its format allows.
  size_t endOfFullLine() const {
    return stored_ + std::min(count_ - stored_, section_.format.perLine);
  }

  static std::optional<Number> Scan(NumberScanner& text) {
    if constexpr (std::integral<Number>) {
      return text.integer();
    } else {
      return text.real();
    }
  }

  bool inRange(int64_t number) const { return 1 <= number && number <= largest_; }
  bool inRange(double) const { return true; }

  const Section& section_;
  size_t count_;
  int64_t largest_;
  const Store& store_;
  size_t stored_ = 0;
};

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
  return ArrayReader<int64_t>(section, count, largest, store).read(lines);
}

bool ReadReals(LineReader& lines, const Section& section, size_t count,
               const std::function<void(size_t, double)>& store) {
  return ArrayReader<double>(section, count, 0, store).read(lines);
}

}  // namespace norv
