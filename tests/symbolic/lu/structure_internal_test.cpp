// The orders, blocks and supernodes that the LU analysis chooses.

#include "symbolic/lu/patterns.h"
#include "symbolic/lu/record.h"

#include <gtest/gtest.h>

namespace norv::test {
namespace {

// Checks how the LU analysis permutes a pattern to block triangular form, which diagonal it keeps,
// what it does with ignored columns and how it groups columns into supernodes. Each test describes
// a matrix by column lists, runs NorvFactor on the structure alone through Analysis, and reads the
// record through the arrow operator. The record lives until the destructor cleans it up, so a test
// must not keep references into it beyond that.
class Analysis {
 public:
  explicit Analysis(const NorvMatrixStructure& structure, NorvSymbolicFactorOptions options = {})
      : symbolic_(NorvFactor(NorvFactorizationLUAuto, structure, options)) {}
  // The temporary pattern dies when the delegated constructor returns, so a test may read the
  // record afterwards but not the arrays it was made from.
  explicit Analysis(const ColumnLists& columns, NorvSymbolicFactorOptions options = {})
      : Analysis(CompressedPattern(columns).structure(), options) {}
  ~Analysis() { NorvCleanup(symbolic_); }

  const LUSymbolicRecord* operator->() const { return &RecordOf<LUSymbolicRecord>(symbolic_); }

 private:
  NorvOpaqueSymbolicFactorization symbolic_;
};

Indices Copy(const auto& items) { return {items.begin(), items.end()}; }

constexpr NorvSymbolicFactorOptions kNaturalOrder = {.orderMethod = NorvOrderMethodUser};

TEST(LUStructure, FindsSingletonsAndDiagonalBlocks) {
  struct Case {
    ColumnLists columns;
    NorvSymbolicFactorOptions options;
    // Holds the start of each diagonal block and the end of the last. For {1, 3, 4, 6} the blocks
    // are [1, 3), [3, 4) and [4, 6), with singletons at positions 0 and 6. A single value means
    // that no block is left between the singletons.
    Indices blockStart;
    Indices rowOrder = {};  // If it does not depend on the ordering of a block.
  };
  const ColumnLists mixed = {{0, 1}, {1, 2}, {1, 2, 3}, {3, 4}, {4, 5}, {4, 5, 6}, {6}};
  const Case cases[] = {
      {{{0, 1}, {1, 2}, {2}}, {}, {3}, {0, 1, 2}},
      {{{0}, {0, 1}, {1, 2}}, {}, {3}, {2, 1, 0}},
      {{{1, 1}, {2}, {0}}, {}, {3}, {0, 1, 2}},
      {{{0, 1}, {0, 1}, {2, 3}, {0, 2, 3}}, {}, {0, 2, 4}},
      {mixed, {}, {1, 3, 4, 6}},
      {mixed, kNaturalOrder, {1, 3, 4, 6}},
      {{{0, 1}, {1, 2}, {2}}, kNaturalOrder, {0}, {0, 1, 2}},
      {{{0}, {0, 1}, {1, 2}}, kNaturalOrder, {0, 3}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    const Analysis analysis(c.columns, c.options);
    EXPECT_EQ(Copy(analysis->diagonalBlockStart), c.blockStart);
    EXPECT_EQ(analysis->middleBegin(), c.blockStart.front());
    EXPECT_EQ(analysis->middleEnd(), c.blockStart.back());
    EXPECT_TRUE(c.rowOrder.empty() || Copy(analysis->rowOrder) == c.rowOrder);
  }
}

// The finest block triangular form is unique, whichever entries the matching picks.
TEST(LUStructure, BlocksAreTheStronglyConnectedComponents) {
  for (int seed = 0; seed < 200; ++seed) {
    Random random(seed);
    const int n = random.integer(1, 64);
    ColumnLists columns = RandomUnsymmetricColumns(n, random);
    std::vector<uint64_t> reach(n);
    for (int j = 0; j < n; ++j) {
      for (const int i : columns[j]) reach[j] |= uint64_t{1} << i;
    }
    // Transitive closure on bit sets, which is why n stops at 64. Columns that reach each other
    // end with equal sets.
    for (int k = 0; k < n; ++k) {
      for (uint64_t& set : reach) set |= (set >> k & 1) * reach[k];
    }

    // Exchanging a single pair of rows leaves a diagonal that is nearly complete.
    Indices newRow = random.permutation(n);
    if (seed % 2 == 0) {
      std::ranges::sort(newRow);
      std::swap(newRow[0], newRow[n / 2]);
    }
    // The sets above were taken before the rows are renumbered, and row numbers must not change
    // which columns share a block.
    for (auto& column : columns) {
      for (int32_t& row : column) row = newRow[row];
    }

    const Analysis analysis(columns);
    // Names a block by its start and a singleton by its own position, so the two cannot collide.
    // With starts {1, 3, 4, 6}, position 2 gives 1 and position 6 gives 6.
    const auto blockOf = [&](int j) {
      const int p = analysis->columnPosition[j];
      if (p < analysis->middleBegin() || p >= analysis->middleEnd()) return p;
      return std::ranges::upper_bound(analysis->diagonalBlockStart, p)[-1];
    };
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < j; ++i) ASSERT_EQ(blockOf(i) == blockOf(j), reach[i] == reach[j]) << seed;
    }
  }
}

TEST(LUStructure, KeepsANearlyCompleteDiagonal) {
  const int n = 41;
  ColumnLists columns = DiagonalAnd(n, [](int i, int j) { return std::abs(i - j) < 3; });
  // Without its diagonal entry, column 20 must take another row. Exchanging rows with one
  // neighbour costs two diagonal entries, so 39 of 41 can stay.
  std::erase(columns[20], 20);
  const Analysis analysis(columns);
  int kept = 0;
  for (int k = 0; k < n; ++k) kept += analysis->rowOrder[k] == analysis->columnOrder[k];
  EXPECT_EQ(kept, n - 2);
}

TEST(LUStructure, TheIgnoreListSpeaksOfTheMatrixThatAViewStandsFor) {
  // Stored as two rows by three columns but viewed transposed, so row 0 of the view is column 0 of
  // the storage. The masks follow the storage, and the ignored column goes last, behind the two
  // that are factored.
  CompressedPattern wide({{0, 1}, {0, 1}, {0, 1}}, 2);
  int32_t firstRowOfView[] = {0, -1};
  const Analysis analysis(wide.structure({.transposed = true}),
                          {.ignoreRowsAndColumns = firstRowOfView});
  EXPECT_EQ(analysis->blockDimension, 2);
  EXPECT_EQ(Copy(analysis->rowIgnoreMask), (Indices{0, 0}));
  EXPECT_EQ(Copy(analysis->columnIgnoreMask), (Indices{1, 0, 0}));
  EXPECT_EQ(analysis->columnPosition[0], 2);
}

TEST(LUStructure, MergesFrontsWhileThatIsCheaper) {
  const int n = 25;
  const auto dense = DiagonalAnd(n, [](int, int) { return true; });
  EXPECT_EQ(Copy(Analysis(dense, kNaturalOrder)->supernodeStart), (Indices{0, n}));

  // With one row and one column beside it, a front stops growing at eight pivots, be they a chain
  // or siblings.
  const auto tridiagonal = DiagonalAnd(n, [](int i, int j) { return std::abs(i - j) == 1; });
  const auto arrow = DiagonalAnd(n, [](int i, int j) { return std::max(i, j) == n - 1; });
  EXPECT_EQ(Copy(Analysis(tridiagonal, kNaturalOrder)->supernodeStart), (Indices{0, 8, 16, n}));
  EXPECT_EQ(Copy(Analysis(arrow, kNaturalOrder)->supernodeStart), (Indices{0, 1, 9, 17, n}));

  // Zeros are dear in large blocks.
  const Analysis blocks(CompressedPattern(tridiagonal).structure({}, 100), kNaturalOrder);
  // Only the last two columns share a supernode: they form a full two by two block, so joining
  // them stores no zeros.
  EXPECT_EQ(blocks->supernodeCount, n - 1);
}

// Two leaves hang on one half of a dense border, and hundreds between them on the other half.
TEST(LUStructure, SiblingsWithTheSameStructureMeetHoweverFarApart) {
  constexpr int kLeaves = 700;
  constexpr int kHalf = 6;
  constexpr int kFirst = 50;
  constexpr int kSecond = 650;
  const auto bordered = DiagonalAnd(kLeaves + 2 * kHalf, [](int i, int j) {
    const auto [leaf, hub] = std::minmax(i, j);
    // Leaves are not joined to each other, and border columns are all joined. Leaf 50 meets 700 to
    // 705 only, while leaf 51 meets 706 to 711 only.
    if (hub < kLeaves || leaf >= kLeaves) return leaf >= kLeaves;
    return (hub < kLeaves + kHalf) == (leaf == kFirst || leaf == kSecond);
  });
  const Analysis analysis(bordered, kNaturalOrder);
  // Even in the natural order siblings may be rearranged: the two matching leaves become
  // neighbours, the later one first.
  EXPECT_EQ(analysis->columnPosition[kFirst], analysis->columnPosition[kSecond] + 1);
}

}  // namespace
}  // namespace norv::test
