/*
 * Chooses the elimination order of the block columns and leaves it in both arrays of the
 * permutation. COLAMD works on the rectangular pattern directly, whereas AMD and METIS need a
 * symmetric one, so the pattern of F^T F is built first and passed to OrderForFactorization. That
 * product is found by walking from each column through its rows to the columns they meet, once to
 * count and once to fill.
 */
#include "symbolic/qr/column_ordering.h"

#include "symbolic/ordering/dispatcher.h"
#include "symbolic/qr/general_pattern.h"

#include <norv/unchecked/ordering.h>

namespace norv {
namespace {

// Calls visit(k) once for each other column k that shares a row with column j. No entry of
// `lastSeenBy` may be j yet.
void ForEachNeighbour(const FactoredPattern& pattern, int j, std::span<int32_t> lastSeenBy,
                      auto visit) {
  // Marking j as seen by itself keeps the diagonal out of the visits.
  lastSeenBy[j] = j;
  for (const int row : RowsOf(pattern.columns.lists, j)) {
    for (const int k : RowsOf(pattern.rows.lists, row)) {
      // If columns 0 and 2 share two rows, column 2 is met twice for j = 0, but the second
      // exchange returns 0 and the visit is skipped. Marks need no clearing between columns,
      // because j changes.
      if (std::exchange(lastSeenBy[k], j) != j) visit(k);
    }
  }
}

// The pattern of F^T F without its diagonal. `scratch` has an entry for each block column.
OwnedPattern BuildAtAPattern(const FactoredPattern& pattern, Allocator allocator,
                             std::span<int32_t> scratch) {
  const int n = pattern.columns.blocks();
  int64_t entries = 0;
  std::ranges::fill(scratch, kNoNode);
  for (int j = 0; j < n; ++j) ForEachNeighbour(pattern, j, scratch, [&](int) { ++entries; });

  Allocation memory(
      allocator, (CheckedSize(n) + 1) * sizeof(int64_t) + CheckedSize(entries) * sizeof(int32_t));
  if (!memory) return {};
  Carver carve(memory);
  const auto starts = carve.takeFilled<int64_t>(CheckedSize(n) + 1, 0);
  const auto rows = carve.take<int32_t>(entries);
  // The count left column numbers behind as marks, and ForEachNeighbour asks for none that equal
  // j.
  std::ranges::fill(scratch, kNoNode);
  for (int j = 0; j < n; ++j) {
    // The start of the next column doubles as the write cursor of this one. With two neighbours in
    // column 0, starts[1] moves from 0 to 2, which is where column 1 then begins.
    starts[j + 1] = starts[j];
    ForEachNeighbour(pattern, j, scratch, [&](int k) { rows[starts[j + 1]++] = k; });
  }
  return {std::move(memory), {n, n, starts.data(), rows.data(), {}, uint8_t(pattern.blockSize())}};
}

bool OrderByCOLAMD(const FactoredPattern& pattern, Allocator allocator, Permutation ordering) {
  const PatternSide& columns = pattern.columns;
  const Allocation workspace(allocator,
                             _NorvCOLAMDWorkspaceSize(pattern.rows.blocks(), columns.blocks(),
                                                      EntryCount(columns.lists), columns.count));
  if (!workspace) return false;
  _NorvCOLAMD(&columns.lists, &pattern.rows.lists, Weights(columns.weights).data(), nullptr,
              ordering.order.data(), workspace.data());
  // COLAMD is given only the order to fill, so the positions follow from it.
  Invert(ordering.order, ordering.position);
  return true;
}

}  // namespace

bool OrderColumns(NorvFactorizationType type, const FactoredPattern& pattern,
                  const NorvSymbolicFactorOptions& options, Permutation ordering) {
  switch (options.orderMethod) {
    case NorvOrderMethodUser:
      TakeUserOrdering(options.ordering, ordering);
      return true;

    case NorvOrderMethodDefault:
    case NorvOrderMethodCOLAMD:
      return OrderByCOLAMD(pattern, options, ordering);

    case NorvOrderMethodAMD:
    case NorvOrderMethodMETIS: {
      // The positions can lend their memory for the marks, as they have one entry per block column
      // and are not filled until the product is ordered.
      const OwnedPattern product = BuildAtAPattern(pattern, options, ordering.position);
      return product && OrderForFactorization(type, {}, ordering, options, product.pattern);
    }

    default:
      return RefuseOrderMethod(type, options);
  }
}

}  // namespace norv
