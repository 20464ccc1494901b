// Seeded Hermitian problems, and the judge of their factorizations.
#pragma once

#include "support/operands.h"
#include "support/reference.h"

#include <norv/factorization.h>

#include <cmath>
#include <utility>
#include <vector>

namespace norv::test {

inline constexpr NorvFactorizationType kSymmetricTypes[] = {
    NorvFactorizationLLT, NorvFactorizationLDLTNoPivoting, NorvFactorizationLDLTBunchKaufman,
    NorvFactorizationLDLTTPP};

// The off-diagonal pattern of a matrix.
struct Graph {
  int order;
  std::vector<std::pair<int, int>> edges = {};

  // Joins each of the vertices [first, last) to all the others, and to [borderFirst, borderLast).
  void addClique(int first, int last, int borderFirst = 0, int borderLast = 0) {
    for (int j = first; j < last; ++j) {
      for (int i = j + 1; i < last; ++i) edges.emplace_back(i, j);
      for (int i = borderFirst; i < borderLast; ++i) edges.emplace_back(i, j);
    }
  }
};

inline Graph RandomGraph(int order, double edgesPerVertex, Random& random) {
  Graph graph = {order};
  for (int k = 0; k < edgesPerVertex * order; ++k) {
    const int i = random.integer(0, order - 1);
    const int j = random.integer(0, order - 1);
    if (i != j) graph.edges.emplace_back(i, j);
  }
  return graph;
}

inline Graph CubicGrid(int side) {
  Graph graph = {side * side * side};
  for (int v = 0; v < graph.order; ++v) {
    for (const int step : {1, side, side * side}) {
      if (v / step % side > 0) graph.edges.emplace_back(v, v - step);
    }
  }
  return graph;
}

enum class Spectrum {
  kDefinite,        // The diagonal is dominant and positive.
  kIndefinite,      // It is dominant and of either sign, so that any order of pivots is stable.
  kDelaying,        // About half of it is too small to pivot on.
  kMostlyDelaying,  // All of it is, so that most columns go up several levels of the tree.
};

// The hardest that the type must cope with.
inline Spectrum SpectrumFor(NorvFactorizationType type) {
  if (type == NorvFactorizationLLT) return Spectrum::kDefinite;
  return type == NorvFactorizationLDLTTPP ? Spectrum::kDelaying : Spectrum::kIndefinite;
}

// Both triangles, with random values. The diagonal entries come last, in order.
template <typename T>
Triplets RandomHermitian(const Graph& graph, Spectrum spectrum, Random& random) {
  Triplets a = {graph.order, graph.order};
  std::vector<double> dominant(graph.order, 0.5);
  for (const auto& [i, j] : graph.edges) {
    const Number value = random.element<T>();
    a.add(i, j, value);
    a.add(j, i, std::conj(value));
    dominant[i] += std::abs(value);
    dominant[j] += std::abs(value);
  }
  for (int i = 0; i < graph.order; ++i) {
    double value = dominant[i];
    if (spectrum != Spectrum::kDefinite && random.chance(0.5)) value = -value;
    if (spectrum == Spectrum::kDelaying && random.chance(0.5)) value *= 1e-4;
    if (spectrum == Spectrum::kMostlyDelaying) value *= 1e-6;
    a.add(i, i, value);
  }
  return a;
}

template <typename T>
Sparse<T> StoreTriangle(Triplets a, bool lower = true, int blockSize = 1) {
  std::erase_if(a.entries, [&](auto& e) { return lower ? e.row < e.column : e.row > e.column; });
  return Sparse<T>(a, {.lowerTriangle = lower, .kind = kSelfAdjoint<T>}, blockSize);
}

// The backward error of a solve with a random right-hand side, after `refinements` steps of
// refinement with the factor; infinite if there is no factor.
template <typename T>
double SolveError(const NorvOpaqueFactorization<T>& factored, const Triplets& a,
                  int refinements = 0) {
  if (factored.statusCode != NorvStatusSuccess) return INFINITY;
  Random random(a.rows);
  const Dense b = RandomDense<T>(a.rows, 1, random);
  Panel<T> x(b);
  NorvSolve(factored, x.matrix());
  Dense solution = x.value();
  for (int step = 0; step < refinements; ++step) {
    Panel<T> correction(b - a * solution);
    NorvSolve(factored, correction.matrix());
    solution = solution + correction.value();
  }
  return BackwardError(a, solution, b);
}

// One step of refinement leaves the error of a stable solve even where pivots delayed through many
// levels have let the factor grow: only a wrong factor, not an inaccurate one, fails to bring it
// down.
template <typename T>
double RefinedSolveError(const NorvOpaqueFactorization<T>& factored, const Triplets& a) {
  return SolveError(factored, a, 1);
}

// Threshold pivoting lets entries grow by the reciprocal of the threshold at each step.
template <typename T>
double ToleranceFor(NorvFactorizationType type) {
  const double growth =
      type == NorvFactorizationLDLTTPP ? 1 / DefaultNumericFactorOptions<T>.pivotThreshold : 1;
  return 20 * growth * kEpsilon<T>;
}

}  // namespace norv::test
