// The exported minimum-degree orderings, each run in a workspace of exactly its stated size.

#include "support/elements.h"
#include "support/operands.h"
#include "symbolic/column_lists.h"

#include <gtest/gtest.h>
#include <norv/norv.h>

#include <algorithm>
#include <numeric>
#include <utility>

namespace norv::test {
namespace {

// Runs the exported AMD and COLAMD orderings on hand-made graphs, grids and random patterns. Amd
// and Colamd turn column lists into compressed structures, ask the library for the workspace size,
// and return the order as a list of vertices or columns, first eliminated first. Small cases state
// the exact order, grids compare a hash of it, and random cases check only that it is a
// permutation sorted by group. Empty weights or groups reach the library as null pointers.
const int32_t* OrNull(const Indices& values) { return values.empty() ? nullptr : values.data(); }

// The workspace size depends on this sum. Without weights each vertex counts as one, so the sum is
// n.
int TotalWeight(const Indices& weights, int n) {
  return weights.empty() ? n : std::accumulate(weights.begin(), weights.end(), 0);
}

Indices Amd(const ColumnLists& graph, const Indices& weights = {}, const Indices& groups = {}) {
  const int n = int(graph.size());
  CompressedPattern pattern(graph, n);
  Buffer workspace(_NorvAMDWorkspaceSize(n, pattern.entryCount(), TotalWeight(weights, n)));
  // An entry that is never written stays -1 and cannot pass for a vertex.
  Indices order(n, -1);
  _NorvAMD(OrNull(weights), OrNull(groups), order.data(), workspace.data(), pattern.structure());
  return order;
}

Indices Colamd(const ColumnLists& columns, int m, const Indices& weights = {},
               const Indices& groups = {}) {
  const int n = int(columns.size());
  ColumnLists rows(m);
  for (int j = 0; j < n; ++j) {
    for (const int i : columns[j]) {
      // Rows outside the matrix are left out of the transpose but stay in the column form, whose
      // larger entry count sizes the workspace.
      if (0 <= i && i < m) rows[i].push_back(j);
    }
  }
  CompressedPattern byColumns(columns, m);
  CompressedPattern byRows(rows, n);
  const NorvMatrixStructure a = byColumns.structure();
  const NorvMatrixStructure at = byRows.structure();
  Buffer workspace(_NorvCOLAMDWorkspaceSize(m, n, byColumns.entryCount(), TotalWeight(weights, n)));
  Indices order(n, -1);
  _NorvCOLAMD(&a, &at, OrNull(weights), OrNull(groups), order.data(), workspace.data());
  return order;
}

// Records the edge at both ends, as Amd is given the whole symmetric graph and not one triangle.
// Joining a pair twice leaves repeated entries.
void Join(ColumnLists& graph, int i, int j) {
  graph[i].push_back(j);
  graph[j].push_back(i);
}

// Each vertex joins the one above and the one to its left, so an edge is added once. On a side of
// 40, vertex 41 joins 1 and 40.
ColumnLists Grid(int side) {
  ColumnLists graph(side * side);
  for (int v = 0; v < side * side; ++v) {
    if (v >= side) Join(graph, v, v - side);
    if (v % side > 0) Join(graph, v, v - 1);
  }
  return graph;
}

// Tells long orders apart.
uint32_t Fingerprint(const Indices& order) {
  uint32_t hash = 0;
  // Unsigned arithmetic wraps, and the multiplication makes the position count: {1, 2} gives
  // 1000005 and {2, 1} gives 2000007.
  for (const int v : order) hash = hash * 1000003 + v;
  return hash;
}

Indices CyclicValues(int n, int first, int period) {
  Indices values(n);
  for (int i = 0; i < n; ++i) values[i] = first + i % period;
  return values;
}

TEST(Amd, BreaksTiesAndSetsVerticesAside) {
  const ColumnLists path = {{1}, {0, 2}, {1, 3}, {2, 4}, {3}};
  EXPECT_EQ(Amd({}), Indices{});
  // Both ends have degree one, and the tie goes to the later vertex. Removing 4 leaves 3 with
  // degree one, so the choice repeats down the path.
  EXPECT_EQ(Amd(path), (Indices{4, 3, 2, 1, 0}));
  EXPECT_EQ(Amd(path, {0, 0, 0, 0, 0}), (Indices{4, 3, 2, 1, 0}));
  EXPECT_EQ(Amd(path, {1, 1, 0, 1, 1}).back(), 2) << "weightless, though it has neighbours";
  EXPECT_EQ(Amd({{}, {3}, {}, {1}}), (Indices{3, 1, 2, 0})) << "isolated vertices";

  ColumnLists star(21);
  for (int leaf = 0; leaf < 20; ++leaf) Join(star, leaf, 20);
  EXPECT_EQ(Amd(star).back(), 20) << "a dense vertex";
}

TEST(Colamd, MergesTwinsAndSetsColumnsAside) {
  EXPECT_EQ(Colamd({}, 3), Indices{});
  EXPECT_EQ(Colamd({{0, 1}, {0, 1}, {1, 2}, {3}}, 4), (Indices{3, 1, 0, 2}))
      << "a column alone in its rows is first, and 0 follows its twin";
  // Column 0 has only rows outside the matrix and so counts as empty. The ordinary column 3 leads,
  // then the dense, the weightless and the empty one.
  EXPECT_EQ(Colamd({{-1, 400}, {0}, Range(0, 400), {0, 1}}, 400, {1, 0, 1, 1}),
            (Indices{3, 2, 1, 0}))
      << "empty, weightless and dense columns";

  ColumnLists arrow;
  // Each column has a row of its own and shares row 200 with all the others.
  for (int j = 0; j < 200; ++j) arrow.push_back({j, 200});
  EXPECT_EQ(Colamd(arrow, 201), Range(0, 200)) << "a dense row links no columns";
}

// Every factor depends on each tie that is broken here, so a change must be meant. The grids are
// large enough for absorption, supervariables and the compaction of the pool.
TEST(Orderings, KeepTheirOrdersOnGrids) {
  const int n = 40 * 40;
  const ColumnLists grid = Grid(40);
  const Indices weights = CyclicValues(n, 1, 3);
  const Indices groups = CyclicValues(n, -1, 7);
  EXPECT_EQ(Fingerprint(Amd(grid)), 3609745538u);
  EXPECT_EQ(Fingerprint(Amd(grid, weights, groups)), 3105909900u);
  EXPECT_EQ(Fingerprint(Colamd(grid, n)), 3052749504u);
  EXPECT_EQ(Fingerprint(Colamd(grid, n, weights, groups)), 3444496846u);
}

// With repeated entries, zero weights, far-apart group numbers, and patterns both tall and wide.
TEST(Orderings, PermuteAnyPatternGroupByGroup) {
  for (int seed = 0; seed < 300; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    const int n = random.integer(1, seed % 10 ? 20 : 300);
    const int m = random.integer(1, random.chance(0.5) ? 3 * n : 3);
    ColumnLists graph(n);
    ColumnLists columns(n);
    for (int k = random.integer(0, 4 * n); k > 0; --k) {
      const int i = random.integer(0, n - 1);
      const int j = random.integer(0, n - 1);
      if (i != j) Join(graph, i, j);
      columns[j].push_back(random.integer(0, m - 1));
    }
    Indices weights(random.chance(0.5) ? n : 0);
    Indices groups(random.chance(0.5) ? n : 0);
    for (int32_t& weight : weights) weight = random.integer(0, 4);
    // Values reach two billion either way, which fits in 32 bits, but the difference of two groups
    // may not. Comparing them by subtraction would fail here.
    for (int32_t& group : groups) group = random.integer(-2, 2) * 1'000'000'000;

    for (Indices order : {Amd(graph, weights, groups), Colamd(columns, m, weights, groups)}) {
      // Must come before the sort below, which destroys the order under test.
      EXPECT_TRUE(groups.empty() ||
                  std::ranges::is_sorted(order, {}, [&](int v) { return groups.at(v); }));
      std::ranges::sort(order);
      ASSERT_EQ(order, Range(0, n));
    }
  }
}

TEST(Orderings, StateTheirWorkspaceOrAllOnes) {
  EXPECT_EQ(_NorvAMDWorkspaceSize(10, 23, 30), 4u * (30 + 23 + 4 + 66 + 93) + 88 + 80);
  EXPECT_EQ(_NorvCOLAMDWorkspaceSize(7, 10, 23, 30),
            7u + 160 + 4 * (4 + 14 + 46 + 90 + 10 + 120) + 176);
  // A negative order, a negative entry count, and a count whose size in bytes does not fit in 64
  // bits.
  for (const auto& [n, entries] : {std::pair<int, int64_t>{-1, 0}, {1, -1}, {1, INT64_MAX}}) {
    uint64_t bytes = 0;
    EXPECT_NE(_NorvAMDWorkspaceSizeWithOverflowCheck(n, entries, 1, &bytes), 0);
    EXPECT_EQ(_NorvAMDWorkspaceSize(n, entries, 1), UINT64_MAX);
    EXPECT_EQ(_NorvCOLAMDWorkspaceSize(1, n, entries, 1), UINT64_MAX);
  }
}

}  // namespace
}  // namespace norv::test
