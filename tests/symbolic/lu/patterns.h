// Unsymmetric patterns for the tests of the LU analysis.
#pragma once

#include "support/elements.h"

#include "symbolic/column_lists.h"

namespace norv::test {

// The diagonal, and the entries (i, j) for which holds(i, j).
template <typename Holds>
ColumnLists DiagonalAnd(int n, const Holds& holds) {
  ColumnLists columns(n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      if (i == j || holds(i, j)) columns[j].push_back(i);
    }
  }
  return columns;
}

// A full diagonal among other entries: scattered or banded, more on one side than on the other,
// partly mirrored, and at times with a border.
inline ColumnLists RandomUnsymmetricColumns(int n, Random& random) {
  const int reach = random.chance(0.5) ? n : random.integer(1, 8);
  const double below = random.real(0.1, 0.9);
  const double mirrored = random.chance(0.5) ? 0 : random.real(0, 1);
  ColumnLists columns = DiagonalAnd(n, [](int, int) { return false; });
  for (int k = int(n * random.real(0.5, 3)); k > 0; --k) {
    int i = random.integer(0, n - 1);
    int j = random.integer(i, std::min(n - 1, i + reach));
    if (random.chance(below)) std::swap(i, j);
    columns[j].push_back(i);
    if (random.chance(mirrored)) columns[i].push_back(j);
  }
  for (int border = n - random.integer(-3, std::min(n, 3)); border < n; ++border) {
    for (int k = 0; k < n; ++k) {
      if (random.chance(0.4)) columns[k].push_back(border);
      if (random.chance(0.4)) columns[border].push_back(k);
    }
  }
  return columns;
}

}  // namespace norv::test
