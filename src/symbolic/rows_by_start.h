// The rows of a pattern, sorted by the position of the column in which each starts.
#pragma once

#include "core/carver.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <span>

namespace norv {

struct RowsByStart {
  // startOf(row) is below `positions`, or equal to it for a row that takes no part. Keeps
  // rowCount + positions + 1 32-bit entries of `work`.
  RowsByStart(int rowCount, int positions, auto startOf, Carver& work)
      : rows(work.take<int32_t>(rowCount, alignof(int32_t))),
        before(work.take<int32_t>(CheckedSize(positions) + 1, alignof(int32_t))) {
    std::ranges::fill(before, 0);
    for (int row = 0; row < rowCount; ++row) ++before[startOf(row)];
    std::partial_sum(before.begin(), before.end(), before.begin());
    for (int row = rowCount - 1; row >= 0; --row) rows[--before[startOf(row)]] = row;
  }

  std::span<int32_t> rows;
  std::span<int32_t> before;  // For each position, how many rows start before it.
};

}  // namespace norv
