// The pattern that the LU analysis works on, together with the orders that it keeps refining.
#pragma once

#include "symbolic/index_lists.h"
#include "symbolic/permutation.h"

#include <cstdint>
#include <utility>
#include "core/index_range.h"

namespace norv {

// The rows of the pattern, or its columns. `entries` lists, for each one, the indices of the other
// kind that it meets: each of them once, and none that is ignored or outside the matrix.
struct Lines : Permutation {
  IndexLists entries = {};

  std::span<const int32_t> entriesAt(int place) const { return entries[order[place]]; }

  // Exchanges a line with the one that holds the given position.
  void moveTo(int line, int place) const {
    const int displaced = order[place];
    std::swap(order[place], order[position[line]]);
    std::swap(position[line], position[displaced]);
  }
};

struct PermutedPattern {
  Lines rows;
  Lines columns;

  // Puts an entry on the diagonal.
  void movePivotTo(int row, int column, int place) const {
    rows.moveTo(row, place);
    columns.moveTo(column, place);
  }

  // Moves the pivot at position range.begin + i to range.begin + newPlace[i].
  void permutePivots(IndexRange range, std::span<const int32_t> newPlace, Carver work) const {
    const auto before = work.take<int32_t>(range.size());
    for (const Lines* lines : {&rows, &columns}) {
      std::copy_n(lines->order.begin() + range.begin, range.size(), before.begin());
      for (int i = 0; i < range.size(); ++i) {
        lines->order[range.begin + newPlace[i]] = before[i];
        lines->position[before[i]] = range.begin + newPlace[i];
      }
    }
  }
};

}  // namespace norv
