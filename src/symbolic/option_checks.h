// The arrays that a caller passes in the symbolic options, and their checks. A check that fails has
// reported, and the analysis then ends with NorvStatusBadArgument.
#pragma once

#include "core/carver.h"

#include <norv/symbolic.h>

#include <cstdint>
#include <span>

namespace norv {

// The values of the ignore list without its terminator; none if there is no list.
std::span<const int32_t> IgnoreListOf(const NorvSymbolicFactorOptions& options);

// Refuses an ignore list with a repeated value, or one of `limit` or more. `scratch` needs one bit
// for each value below the limit, at any alignment.
bool CheckIgnoreList(const NorvSymbolicFactorOptions& options, int64_t limit, Carver scratch);

// Refuses a caller's ordering whose `count` entries from `first` on are no permutation of 0 to
// count - 1. Passes if the options supply no ordering. `scratch` needs one bit for each entry.
bool CheckUserOrdering(const NorvSymbolicFactorOptions& options, int first, int count,
                       Carver scratch);

}  // namespace norv
