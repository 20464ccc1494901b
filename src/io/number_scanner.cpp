/*
 * Moves one pointer through a C string, taking integers and reals with the C library's conversions
 * and adding the exponent forms that strtod leaves behind. For a real, strtod reads first; if an
 * exponent follows a plain decimal mantissa, both are joined into one text and converted again.
 * runsOn() looks on from where the last number ended.
 */
#include "io/number_scanner.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace norv {
namespace {

struct Exponent {
  char sign;
  std::string_view digits;
};

// Whether strtod stopped after a decimal mantissa, rather than an exponent, "nan" or the like.
bool IsBareMantissa(std::string_view number) {
  return number.find_first_not_of("+-.0123456789") == number.npos;
}

// The exponent at `text`, which follows `mantissa`, in the spellings that strtod leaves behind.
std::optional<Exponent> FortranExponent(std::string_view mantissa, const char* text) {
  const bool hasLetter = std::strspn(text, "DdEe") > 0;
  if (hasLetter) ++text;
  const bool hasSign = *text == '+' || *text == '-';
  if (!hasLetter && !hasSign) return std::nullopt;
  const char sign = hasSign ? *text++ : '+';
  if (hasLetter) text += std::strspn(text, " ");
  const size_t length = std::strspn(text, kDigits);
  if (length == 0) return std::nullopt;
  const bool isNextNumber = mantissa.find('.') == mantissa.npos || text[length] == '.';
  if (!hasLetter && isNextNumber) return std::nullopt;  // As in 15-25 and 1.5-2.5.
  return Exponent{sign, {text, length}};
}

// Converts the two together, since multiplying by a power of ten would round a second time.
std::optional<double> Convert(std::string_view mantissa, Exponent exponent) {
  char text[128];
  // The 3 bytes of "e+" stand for the letter, the sign and the closing NUL, so 100 mantissa
  // characters and 25 exponent digits just fit.
  if (mantissa.size() + exponent.digits.size() + sizeof "e+" > sizeof text) return std::nullopt;
  std::snprintf(text, sizeof text, "%.*se%c%.*s", int(mantissa.size()), mantissa.data(),
                exponent.sign, int(exponent.digits.size()), exponent.digits.data());
  return std::strtod(text, nullptr);
}

}  // namespace

std::optional<int64_t> NumberScanner::integer() {
  char* end = nullptr;
  const int64_t value = std::strtoll(next_, &end, 10);
  // Without digits strtoll sets `end` to its starting point, so the scanner stays where it was.
  if (end == next_) return std::nullopt;
  next_ = end;
  return value;
}

std::optional<double> NumberScanner::real() {
  // The blanks go first, or they would land in `number` and fail IsBareMantissa.
  const char* const start = next_ + std::strspn(next_, kBlanks);
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  if (end == start) return std::nullopt;
  next_ = end;

  const std::string_view number(start, next_);
  const std::optional<Exponent> exponent = FortranExponent(number, next_);
  // In 1.5e3-4 strtod has already used an exponent, so 1500 is returned and -4 stays for the next
  // call.
  if (!exponent || !IsBareMantissa(number)) return value;
  next_ = exponent->digits.data() + exponent->digits.size();
  return Convert(number, *exponent);
}

bool NumberScanner::runsOn() const {
  if (*next_ == '+' || *next_ == '-') return false;
  // After the 1 of "1,5" this finds the 5; after the 1 of "1%5" it stops at the comment.
  for (const char* c = next_; *c != '\0' && *c != '%' && !std::isspace(uint8_t(*c)); ++c) {
    if (std::isdigit(uint8_t(*c))) return true;
  }
  return false;
}

bool NumberScanner::atWordEnd() const { return *next_ == '\0' || std::isspace(uint8_t(*next_)); }

bool NumberScanner::atEnd() const { return next_[std::strspn(next_, kBlanks)] == '\0'; }

}  // namespace norv
