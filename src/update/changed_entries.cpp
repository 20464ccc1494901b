// The changes are sorted by block, so that a column is read once however many of its entries
// change.

#include "update/changed_entries.h"

#include "lu/coupling.h"

#include <algorithm>
#include <utility>

namespace norv {
namespace {

// Fills in the stored blocks of the changes to one block column.
template <Element T>
void LocateInColumn(const LUSymbolicRecord& symbolic, const NorvMatrix<T>& matrix,
                    std::span<ChangedEntry> changes) {
  // Relies on the changes being sorted by block row, which holds within one column after the sort
  // in LocateChanges. Several changed scalars may share a block, so the whole run of equal block
  // rows gets the entry. A later call for the same row overwrites it, which is how the last of
  // repeated blocks wins.
  const auto assign = [&](int blockRow, int64_t ChangedEntry::*field, int64_t entry) {
    auto change = std::ranges::lower_bound(changes, blockRow, {}, &ChangedEntry::blockRow);
    for (; change != changes.end() && change->blockRow == blockRow; ++change)
      (*change).*field = entry;
  };
  // The span must not be empty, and all its changes share this column.
  const int position = changes.front().columnPosition;
  ForEachEntryOfColumn(
      matrix.structure, symbolic.columnOrder[position],
      [&](int64_t entry, int row) { assign(row, &ChangedEntry::matrixEntry, entry); });
  // Coupling entries are numbered consecutively along a column, so the counter must advance for
  // every row, including those that no change touches.
  int64_t entry = symbolic.couplingColumnStart[position];
  for (const int row : symbolic.couplingRows(position))
    assign(row, &ChangedEntry::couplingEntry, entry++);
}

// Being stored in the matrix is not enough: the block must also have a place in the factor, either
// a coupling entry or a row and column that both fall in the range of the fronts.
bool WasFound(const LUSymbolicRecord& symbolic, const ChangedEntry& change) {
  const auto inFronts = [&](int position) {
    return symbolic.middleBegin() <= position && position < symbolic.middleEnd();
  };
  return change.matrixEntry >= 0 &&
         (change.couplingEntry >= 0 ||
          (inFronts(change.columnPosition) && inFronts(symbolic.rowPosition[change.blockRow])));
}

}  // namespace

// The result is a prefix of `storage`, in sorted order rather than the caller's. The length of
// `storage` also tells how many pairs are read.
template <Element T>
std::optional<std::span<ChangedEntry>> LocateChanges(const LUFactor<T>& factor,
                                                     const NorvMatrix<T>& matrix, const int* pairs,
                                                     std::span<ChangedEntry> storage) {
  const LUSymbolicRecord& symbolic = factor.symbolic;
  const auto pair = [&](int64_t number) {
    return std::pair(pairs[2 * number], pairs[2 * number + 1]);
  };
  const auto refuse = [&](int number, const char* what) {
    factor.errors().report("Changed entry (%d, %d) lies outside the %s.\n", pair(number).first,
                           pair(number).second, what);
    return std::nullopt;
  };

  const Shape shape = StoredShape(matrix.structure);
  const int side = factor.blockSize;
  size_t count = 0;
  for (int number = 0; number < std::ssize(storage); ++number) {
    const auto [row, column] = pair(number);
    if (!InRange(row, shape.rows) || !InRange(column, shape.columns))
      return refuse(number, "matrix");
    // The quotient names the block and the remainder the place inside it. With side 3, row 7 is in
    // block 2 at offset 1; if that block has position 5, its rowIndex is 5 * 3 + 1 = 16.
    const int rowPosition = symbolic.rowPosition[row / side];
    const int columnPosition = symbolic.columnPosition[column / side];
    // Skipped pairs leave `count` behind `number`, so each change keeps its own number for error
    // messages.
    if (std::max(rowPosition, columnPosition) >= symbolic.blockDimension) continue;
    storage[count++] = {number, row / side, columnPosition, rowPosition * side + row % side,
                        columnPosition * side + column % side};
  }

  const std::span<ChangedEntry> changes = storage.first(count);
  // Both the search in LocateInColumn and the skipping of repeated blocks in DistributeChanges
  // need this order.
  std::ranges::sort(changes, {}, [](const ChangedEntry& change) {
    return std::pair(change.columnPosition, change.blockRow);
  });
  for (auto begin = changes.begin(); begin != changes.end();) {
    const auto end = std::ranges::upper_bound(begin, changes.end(), begin->columnPosition, {},
                                              &ChangedEntry::columnPosition);
    LocateInColumn(symbolic, matrix, {begin, end});
    for (; begin != end; ++begin) {
      // With several missing entries, the one reported comes first in sorted order, not
      // necessarily in the caller's list.
      if (!WasFound(symbolic, *begin)) return refuse(begin->number, "pattern of the matrix");
    }
  }
  return changes;
}

// Stops at the first singleton that fails to factor, with the earlier changes already applied.
template <Element T>
NorvStatusCode DistributeChanges(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                                 std::span<const ChangedEntry> changes, UpdatePlan& plan) {
  // Changes within one block are adjacent and one copy serves them all: coupling entries 4, 4, 7
  // cause two copies.
  int64_t lastCopied = -1;
  for (const ChangedEntry& change : changes) {
    if (change.couplingEntry < 0) {
      plan.recordChange(change.rowIndex, change.columnIndex);
    } else if (std::exchange(lastCopied, change.couplingEntry) != change.couplingEntry) {
      const int position = change.columnPosition;
      CopyCouplingBlock(factor, change.couplingEntry, position, matrix, change.matrixEntry);
      // Only a diagonal block needs factoring, and only after its new values are in.
      if (factor.symbolic.rowPosition[change.blockRow] != position) continue;
      const NorvStatusCode status = FactorSingleton(factor, position);
      if (status != NorvStatusSuccess) return status;
    }
  }
  return NorvStatusSuccess;
}

#define NORV_INSTANTIATE(T, Suffix)                                                   \
  template std::optional<std::span<ChangedEntry>> LocateChanges(                      \
      const LUFactor<T>&, const NorvMatrix<T>&, const int*, std::span<ChangedEntry>); \
  template NorvStatusCode DistributeChanges(const LUFactor<T>&, const NorvMatrix<T>&, \
                                            std::span<const ChangedEntry>, UpdatePlan&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
