// Unsymmetric test matrices, and a factorization that can be asked how well it solves.
#pragma once

#include "support/callbacks.h"
#include "support/operands.h"
#include "support/reference.h"

#include <norv/norv.h>

#include <set>
#include <utility>
#include <vector>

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

template <typename T>
struct Factored : NorvOpaqueFactorization<T> {
  explicit Factored(const NorvOpaqueFactorization<T>& handle)
      : NorvOpaqueFactorization<T>(handle) {}
  Factored(const Factored&) = delete;
  ~Factored() { NorvCleanup<T>(*this); }

  Factored viewed(View view) const {
    if constexpr (NorvIsComplex<T>) {
      if (view == View::kAdjoint) return Factored(NorvGetConjugateTranspose<NorvReal<T>>(*this));
    }
    return Factored(view == View::kPlain ? NorvRetain<T>(*this) : NorvGetTranspose<T>(*this));
  }

  // In a workspace of exactly the stated size.
  Dense solve(const Dense& b, int unknowns, Layout layout = Layout::kPacked) const {
    Panel<T> B(b, layout);
    Panel<T> X(unknowns, b.columns(), layout);
    Buffer workspace(this->solveWorkspacePerRightHandSide * b.columns());
    NorvSolve<T>(*this, B.matrix(), X.matrix(), workspace.data());
    return X.value();
  }

  // The backward error of a solve with random right-hand sides, in units of the precision.
  double errorOn(const Triplets& a, Random& random) const {
    const Dense b = RandomDense<T>(a.rows, random.integer(1, 3), random);
    return BackwardError(a, solve(b, a.columns, kLayouts[random.integer(0, 2)]), b) / kEpsilon<T>;
  }
};

// With the pivots in their natural order.
template <typename T>
Factored<T> FactorInOrder(NorvFactorizationType type, const Triplets& a, const Watch& watch,
                          NorvNumericFactorOptions numeric = DefaultNumericFactorOptions<T>,
                          int blockSize = 1) {
  NorvSymbolicFactorOptions options = watch.options();
  options.orderMethod = NorvOrderMethodUser;
  return Factored<T>(NorvFactor(type, Sparse<T>(a, {}, blockSize).matrix(), options, numeric));
}

}  // namespace norv::test
