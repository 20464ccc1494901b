/*
 * Checks index arrays in one pass over a bitmap of the values already met, and reports the first
 * offending entry by its position in the caller's own array.
 */
#include "symbolic/option_checks.h"

#include "core/error_frame.h"

#include <algorithm>

namespace norv {
namespace {

// The first of the values that is repeated or lies outside [0, limit); NULL if there is none.
const int32_t* FindInvalidIndex(std::span<const int32_t> values, int64_t limit, Carver scratch) {
  // Rounds up to whole bytes: a limit of 10 takes 17 / 8 = 2.
  const auto seen = scratch.take<uint8_t>((limit + 7) / 8, 1);
  std::ranges::fill(seen, 0);
  for (const int32_t& value : values) {
    // Comes before the bitmap is touched, since it keeps the shift and the index below in bounds.
    if (value < 0 || value >= limit) return &value;
    // Value 13 is bit 5 of byte 1.
    const uint8_t bit = 1 << value % 8;
    if (seen[value / 8] & bit) return &value;
    seen[value / 8] |= bit;
  }
  return nullptr;
}

}  // namespace

std::span<const int32_t> IgnoreListOf(const NorvSymbolicFactorOptions& options) {
  const int32_t* const list = options.ignoreRowsAndColumns;
  // Any negative value ends the list, so range failures here can only be values at or above the
  // limit.
  size_t length = 0;
  while (list && list[length] >= 0) ++length;
  return {list, length};
}

bool CheckIgnoreList(const NorvSymbolicFactorOptions& options, int64_t limit, Carver scratch) {
  if (!options.ignoreRowsAndColumns) return true;
  const int32_t* const invalid = FindInvalidIndex(IgnoreListOf(options), limit, scratch);
  return !invalid ||
         ErrorFrame(options.errorHandler)
             .refuse("options.ignoreRowsAndColumns[%td] (%d) is repeated or out of range.\n",
                     invalid - options.ignoreRowsAndColumns, *invalid);
}

bool CheckUserOrdering(const NorvSymbolicFactorOptions& options, int first, int count,
                       Carver scratch) {
  if (options.orderMethod != NorvOrderMethodUser || !options.ordering) return true;
  // No search for missing values is needed: `count` distinct values below `count` must include
  // each one.
  const int32_t* const invalid =
      FindInvalidIndex({options.ordering + first, size_t(count)}, count, scratch);
  return !invalid || ErrorFrame(options.errorHandler)
                         .refuse(
                             "options.ordering is not a permutation: entry %td (%d) is repeated or "
                             "out of range.\n",
                             invalid - options.ordering, *invalid);
}

}  // namespace norv
