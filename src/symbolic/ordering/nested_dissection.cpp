// METIS takes 32-bit column starts, and no repeated edges: given one, it may never return, or
// return something that is no permutation. Only a pattern with repeats has its rows copied.

#include "symbolic/ordering/nested_dissection.h"

#include "core/carver.h"
#include "core/error_frame.h"
#include "core/sparse_matrix.h"

#include <metis.h>

#include <algorithm>
#include <numeric>
#include <type_traits>
#include <utility>
#include "core/reported_allocation.h"

namespace norv {
namespace {

static_assert(std::is_same_v<idx_t, int32_t>, "METIS must be built with 32-bit indices");

// Calls visit(row, column) for each entry but the repeated ones. `lastColumn` is scratch, by row.
template <typename Visit>
void ForEachDistinctEntry(const NorvMatrixStructure& pattern, std::span<int32_t> lastColumn,
                          Visit&& visit) {
  std::ranges::fill(lastColumn, -1);
  for (int column = 0; column < pattern.columnCount; ++column) {
    for (const int row : RowsOf(pattern, column)) {
      if (std::exchange(lastColumn[row], column) != column) visit(row, column);
    }
  }
}

}  // namespace

bool OrderByNestedDissection(Weights weights, Permutation ordering,
                             const NorvSymbolicFactorOptions& options,
                             const NorvMatrixStructure& pattern) {
  const ErrorFrame errors(options.errorHandler);
  idx_t n = pattern.columnCount;
  if (n == 0) return true;
  if (!std::in_range<idx_t>(EntryCount(pattern))) {
    return errors.refuse("A pattern of %ld entries is too large for METIS.\n", EntryCount(pattern));
  }

  idx_t distinct = 0;
  ForEachDistinctEntry(pattern, ordering.position, [&](int, int) { ++distinct; });
  const idx_t copied = distinct < EntryCount(pattern) ? distinct : 0;
  const Allocation block = AllocateOrReport(options, (CheckedSize(n) + 1 + copied) * sizeof(idx_t));
  if (!block) return false;

  Carver carve(block);
  const auto starts = carve.takeFilled<idx_t>(CheckedSize(n) + 1, 0);
  const auto copy = carve.take<idx_t>(copied, alignof(idx_t));
  idx_t end = 0;
  ForEachDistinctEntry(pattern, ordering.position, [&](int row, int column) {
    if (copied > 0) copy[end++] = row;
    ++starts[column + 1];
  });
  std::partial_sum(starts.begin(), starts.end(), starts.begin());

  idx_t* const rows = copied > 0 ? copy.data() : pattern.rowIndexArray;
  const int status = METIS_NodeND(&n, starts.data(), rows, const_cast<idx_t*>(weights.data()),
                                  nullptr, ordering.order.data(), ordering.position.data());
  return status == METIS_OK || errors.refuse("METIS ordering failed with status %d.\n", status);
}

}  // namespace norv
