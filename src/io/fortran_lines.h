// The data lines of a Harwell-Boeing file.
//
// The header declares Fortran formats for them, but many programs, ours among them, write numbers
// separated by blanks with little regard for those. Others fill each field to its edges:
//
//   (20I4)        " 998 99910001001"                              998, 999, 1000, 1001
//   (3D21.15)     "0.946965178467475E+060.473482563570358E+06"
//
// So a line is read by its blanks, and is cut by the declared widths only if that cannot be right:
// an integer comes out too large, or a number runs on into more digits. Integer values give neither
// hint, and are judged by their whole section.
#pragma once

#include "io/reading.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace norv {

struct FieldFormat {
  size_t width = 0;  // 0 if the format was not understood.
  size_t perLine = SIZE_MAX;
  bool isInteger = false;
};

// Removes the next parenthesised format, such as (16I5) or (1P,5D16.9), from `text`.
FieldFormat TakeFieldFormat(std::string_view& text);

// The lines that hold one array.
struct Section {
  const char* name;
  int64_t lineCount = 0;
  FieldFormat format = {};
};

// Both consume the section's lines and call store(k, number) for each k below `count`, perhaps more
// than once: the last call holds. Further numbers are ignored. They return false after a message.

// Every integer must lie between 1 and `largest`.
bool ReadIntegers(LineReader& lines, const Section& section, size_t count, int64_t largest,
                  const std::function<void(size_t, int64_t)>& store);

bool ReadReals(LineReader& lines, const Section& section, size_t count,
               const std::function<void(size_t, double)>& store);

}  // namespace norv
