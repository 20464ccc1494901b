// Unsymmetric test matrices.
#pragma once

#include "support/callbacks.h"
#include "support/operands.h"
#include "support/reference.h"

#include <norv/norv.h>

#include <set>
#include <utility>
#include <vector>
#include "support/factored.h"

namespace norv::test {

inline constexpr NorvFactorizationType kLUTypes[] = {NorvFactorizationLUNoPivoting,
                                                     NorvFactorizationLULocalPivoting,
                                                     NorvFactorizationLUThresholdPivoting};

// The places of an n x n pattern of one of several shapes: scattered, banded, or so lopsided that
// it falls apart into many diagonal blocks and singletons.
inline Triplets RandomPattern(int n, Random& random) {
  const int reach = random.chance(0.3) ? random.integer(1, 8) : n;
  const double upperShare = random.chance(0.4) ? random.real(0, 0.4) : 1;
  const int attempts = int(n * random.real(0.5, 4));
  std::set<std::pair<int, int>> places;
  for (int k = 0; k < attempts; ++k) {
    const int j = random.integer(0, n - 1);
    const int i = random.integer(std::max(0, j - reach), std::min(n - 1, j + reach));
    if (i > j || random.chance(upperShare)) places.insert({i, j});
  }
  Triplets pattern = {n, n};
  for (const auto& [i, j] : places) pattern.add(i, j, 0);
  return pattern;
}

// Values on the pattern and on the diagonal, dominated in each column j by a further entry in row
// strongRow[j]. The matrix is well-conditioned whatever that permutation is, but the analysis sees
// only that the diagonal is stored.
template <typename T>
Triplets DominatedBy(const std::vector<int32_t>& strongRow, Triplets a, Random& random,
                     bool storeDiagonal = true) {
  std::vector<double> sums(a.columns, 1);
  for (auto& entry : a.entries) {
    entry.value = Number(random.element<T>()) * (random.chance(0.3) ? 1e-6 : 1);
    sums[entry.column] += std::abs(entry.value);
  }
  for (int j = 0; j < a.columns; ++j) {
    if (storeDiagonal) a.add(j, j, random.chance(0.5) ? 0 : 1e-5);
    a.add(strongRow[j], j, sums[j] * (random.chance(0.5) ? 1.1 : -1.1));
  }
  return a;
}

// A permutation that moves no index out of its run of `span`.
inline std::vector<int32_t> ShuffledRuns(int n, int span, Random& random) {
  std::vector<int32_t> result;
  for (int first = 0; first < n; first += span) {
    for (const int32_t i : random.permutation(std::min(span, n - first)))
      result.push_back(first + i);
  }
  return result;
}

// Rows are dense, and every element is stored.
inline Triplets FromRows(const std::vector<std::vector<double>>& rows) {
  Triplets a = {int(rows.size()), int(rows[0].size())};
  for (int i = 0; i < a.rows; ++i) {
    for (int j = 0; j < a.columns; ++j) a.add(i, j, rows[i][j]);
  }
  return a;
}

}  // namespace norv::test
