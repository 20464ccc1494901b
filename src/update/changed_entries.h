// The caller's list of changed entries: checking it, and sending each to where it belongs.
#pragma once

#include "lu/factor.h"
#include "update/update_plan.h"

#include <cstdint>
#include <optional>
#include <span>

namespace norv {

struct ChangedEntry {
  int32_t number;  // In the caller's list.
  int32_t blockRow;
  int32_t columnPosition;
  int32_t rowIndex;
  int32_t columnIndex;
  int64_t matrixEntry = -1;    // The stored block; of repeated ones, the last.
  int64_t couplingEntry = -1;  // Stays negative for an entry of a front.
};

// Finds the (row, column) pairs in the matrix and in the factor, leaving out the ignored ones.
// `storage` has room for them all. Reports a pair that is no entry, and then returns nothing.
template <Element T>
std::optional<std::span<ChangedEntry>> LocateChanges(const LUFactor<T>& factor,
                                                     const NorvMatrix<T>& matrix, const int* pairs,
                                                     std::span<ChangedEntry> storage);

// Brings the coupling part up to date, and records the changes to the fronts in the plan.
template <Element T>
NorvStatusCode DistributeChanges(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                                 std::span<const ChangedEntry> changes, UpdatePlan& plan);

}  // namespace norv
