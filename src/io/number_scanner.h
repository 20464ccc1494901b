// Takes numbers from the front of a C string, skipping the blanks before each.
#pragma once

#include <cstdint>
#include <optional>

namespace norv {

inline constexpr char kBlanks[] = " \t\n\v\f\r";
inline constexpr char kDigits[] = "0123456789";

class NumberScanner {
 public:
  explicit NumberScanner(const char* text) : next_(text) {}

  // Decimal, whatever zeros lead it. One that does not fit gives the nearest that does.
  std::optional<int64_t> integer();

  // What strtod takes, and Fortran's exponents: 1.5D+02, 1.5D 02, and 1.5-102 without a letter.
  std::optional<double> real();

  // Whether the word in which the last number ended has further digits, as when two numbers touch
  // or one has a decimal comma. What was taken may then be only a part of what was meant. A sign
  // starts the next number, and does not count.
  bool runsOn() const;

  bool atWordEnd() const;
  bool atEnd() const;

 private:
  const char* next_;
};

}  // namespace norv
