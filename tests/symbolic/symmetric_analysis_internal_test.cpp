// The record of the symmetric analysis, judged against an elimination on sets of indices.

#include "support/callbacks.h"
#include "support/elements.h"
#include "symbolic/column_lists.h"
#include "symbolic/symmetric/record.h"

#include <gtest/gtest.h>
#include <norv/norv.h>

#include <algorithm>
#include <tuple>

namespace norv::test {
namespace {

using Record = SymmetricSymbolicRecord;

// Matches TwoCliques, which lists each column from the diagonal down.
constexpr NorvAttributes_t kLower = {.lowerTriangle = 1, .kind = NorvSymmetric};

// A block of the stored pattern, with the first of its scalar rows and columns that is not ignored.
struct Placement {
  int64_t block;
  // Set if the block enters the factor transposed, with its stored rows as columns.
  bool mirrored;
  int row;
  int column;

  // Lets placements go into a multiset, where two collections can be compared whatever order they
  // were gathered in.
  auto operator<=>(const Placement&) const = default;
};

// Recomputes from the stored pattern what the record should say and compares the two. placements()
// decides where each stored block belongs, factorColumns() builds the factor's columns from that,
// and the check methods hold the record against them. It keeps a reference to the record and a
// structure that points into the pattern, so both must outlive it.
class RecordJudge {
 public:
  RecordJudge(const Record& record, const NorvMatrixStructure& a, const Indices& ignoreList)
      : record_(record), a_(a), ignoreList_(ignoreList) {}

  // Ignored columns fill the positions from the back in the order of the list, which ends at a
  // negative index. With four columns and the list {2, 0, -1}, column 2 gets position 3, column 0
  // gets 2, and two columns remain to be factored.
  void checkPositions() const {
    const int total = record_.scalarColumnCount;
    Indices positions(record_.columnPosition, record_.columnPosition + total);
    int back = total;
    for (const int index : ignoreList_) {
      if (index < 0) break;
      ASSERT_EQ(positions[index], --back);
    }
    ASSERT_EQ(record_.factoredColumnCount(), back);
    std::ranges::sort(positions);
    for (int k = 0; k < total; ++k) ASSERT_EQ(positions[k], k);
  }

  // Each row list is the union of the supernode's columns of the true factor.
  void checkSupernodes() const {
    const auto factor = factorColumns();
    for (int s = 0; s < record_.supernodeCount; ++s) {
      const int start = record_.supernodeStart[s];
      const int width = record_.widthOf(s);
      std::set<int> rows;
      // Positions in a set come out ascending, so the comparison below also requires the row list
      // to be sorted by position.
      for (int k = start; k < start + width; ++k) rows.insert(factor[k].begin(), factor[k].end());
      Indices listed;
      for (const int row : record_.rowsOf(s)) listed.push_back(record_.columnPosition[row]);
      ASSERT_GT(width, 0);
      ASSERT_EQ(listed, Indices(rows.begin(), rows.end())) << "supernode " << s;

      const int parent = record_.supernodeParent[s];
      // The list starts with the supernode's own columns. If nothing follows them, no later
      // supernode is updated and there is no parent.
      ASSERT_EQ(parent == kNoNode, int(listed.size()) == width);
      if (parent == kNoNode) continue;
      // The first row below the supernode's own columns decides the parent: it must lie among the
      // parent's columns.
      ASSERT_GE(listed[width], record_.supernodeStart[parent]);
      ASSERT_LT(listed[width], record_.supernodeStart[parent + 1]);
      ASSERT_EQ(std::ranges::count(record_.childrenOf(parent), s), 1);
    }
  }

  void checkEntryMap() const {
    std::multiset<Placement> mapped;
    for (int s = 0; s < record_.supernodeCount; ++s) {
      const auto rows = record_.rowsOf(s);
      for (const auto& [source, destination] : record_.entriesOf(s)) {
        ASSERT_LT(destination, std::ssize(rows) * record_.widthOf(s));
        // The destination counts down the columns of a block with one row per listed row. With
        // five rows, destination 7 is row 2 of column 1. A column's index comes from the same
        // list, as its first entries are the supernode's columns.
        mapped.insert({source.block(), source.isMirrored(), rows[destination % rows.size()],
                       rows[destination / rows.size()]});
      }
    }
    ASSERT_TRUE(mapped == placements());
  }

 private:
  // Block 2 of size 3 covers scalars 6, 7 and 8, and ignoring 7 leaves {6, 8}. The -1 that ends
  // the list matches nothing.
  Indices keptScalars(int block) const {
    Indices kept;
    for (int i = block * a_.blockSize; i < (block + 1) * a_.blockSize; ++i) {
      if (std::ranges::count(ignoreList_, i) == 0) kept.push_back(i);
    }
    return kept;
  }

  std::multiset<Placement> placements() const {
    const bool lower = a_.attributes.lowerTriangle;
    std::multiset<Placement> result;
    for (int j = 0; j < a_.columnCount; ++j) {
      for (int64_t k = a_.columnPointers[j]; k < a_.columnPointers[j + 1]; ++k) {
        const int i = a_.rowIndexArray[k];
        // The diagonal belongs to both triangles. Entries of the other triangle or outside the
        // matrix must not appear in the map.
        if (i < 0 || i >= a_.rowCount || (lower ? i < j : i > j)) continue;
        if (keptScalars(i).empty() || keptScalars(j).empty()) continue;
        int row = keptScalars(i)[0];
        int column = keptScalars(j)[0];
        // The factor holds its lower triangle, so a block whose row comes before its column in the
        // new order is transposed. A diagonal block has no such order and is transposed only if
        // the upper triangle is stored.
        const bool mirrored =
            i == j ? !lower : record_.columnPosition[row] < record_.columnPosition[column];
        if (mirrored) std::swap(row, column);
        result.insert({k, mirrored, row, column});
      }
    }
    return result;
  }

  std::vector<std::set<int>> factorColumns() const {
    std::vector<std::set<int>> columns(record_.factoredColumnCount());
    const auto addBlock = [&](int blockRow, int blockColumn) {
      for (const int i : keptScalars(blockRow)) {
        for (const int j : keptScalars(blockColumn)) {
          // Puts each pair of scalars in the column of the earlier position, so a block may be
          // passed either way round.
          const auto [column, row] =
              std::minmax(record_.columnPosition[i], record_.columnPosition[j]);
          columns[column].insert(row);
        }
      }
    };
    // Each factored column has its diagonal even if the pattern does not store it.
    for (int j = 0; j < a_.columnCount; ++j) addBlock(j, j);
    for (const Placement& p : placements()) addBlock(p.row / a_.blockSize, p.column / a_.blockSize);
    FillIn(columns);
    return columns;
  }

  const Record& record_;
  NorvMatrixStructure a_;
  Indices ignoreList_;
};

// With repeated entries, entries of the wrong triangle and rows outside the matrix.
TEST(SymmetricAnalysis, DescribesTheFactorOfRandomPatterns) {
  for (int seed = 0; seed < 400; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    const int n = random.integer(1, seed % 20 ? 12 : 160);
    const int blockSize = random.integer(1, 3);
    ColumnLists columns(n);
    for (int k = random.integer(0, 6 * n); k > 0; --k) {
      // Rows -1 and n lie just outside the matrix and must be skipped.
      columns[random.integer(0, n - 1)].push_back(random.integer(-1, n));
    }
    CompressedPattern pattern(columns, n);
    const NorvMatrixStructure a =
        pattern.structure({.lowerTriangle = random.chance(0.5), .kind = NorvSymmetric}, blockSize);

    const Watch watch;
    NorvSymbolicFactorOptions options = watch.options();
    options.flags = random.chance(0.5) ? uint32_t{NorvFlagNoAmalgamation} : 0;
    options.orderMethod = NorvOrderMethod(random.integer(0, NorvOrderMethodMETIS));
    Indices ordering = random.permutation(n);
    options.ordering = ordering.data();
    Indices ignoreList;
    if (random.chance(0.5)) {
      ignoreList = random.permutation(n * blockSize);
      // Cutting a permutation short gives distinct indices, as a repeated one would be refused.
      ignoreList.resize(random.integer(0, n * blockSize));
      ignoreList.push_back(-1);
      options.ignoreRowsAndColumns = ignoreList.data();
    }

    const auto symbolic = NorvFactor(NorvFactorizationLLT, a, options);
    ASSERT_EQ(symbolic.statusCode, NorvStatusSuccess) << watch.takeMessage();
    const RecordJudge judge(RecordOf<Record>(symbolic), a, ignoreList);
    // An ASSERT inside the judge leaves only that method, so the test has to stop here itself.
    // Positions come first because the other two checks use them as indices.
    ASSERT_NO_FATAL_FAILURE(judge.checkPositions());
    ASSERT_NO_FATAL_FAILURE(judge.checkSupernodes());
    ASSERT_NO_FATAL_FAILURE(judge.checkEntryMap());
    NorvCleanup(symbolic);
  }
}

// Two cliques of `first` and `second` columns, each joined to a last one of `shared` columns.
ColumnLists TwoCliques(int first, int second, int shared) {
  const int n = first + second + shared;
  ColumnLists columns(n);
  for (int j = 0; j < n; ++j) {
    for (int i = j; i < n; ++i) {
      // Leaves out just the pairs between the first two cliques. Sizes (1, 1, 1) give {0, 2}, {1,
      // 2} and {2}, and (0, 0, n) gives one full clique.
      if (j >= first || i < first || i >= first + second) columns[j].push_back(i);
    }
  }
  return columns;
}

TEST(SymmetricAnalysis, AmalgamatesWhereItPaysAndCountsTiles) {
  struct Case {
    ColumnLists columns;
    uint32_t flags;
    int supernodes;
    // Sums rows times columns over the supernodes. For TwoCliques(1, 1, 1), separate supernodes
    // take 2 * 1 + 2 * 2 = 6 entries, and merging them into one takes 3 * 3 = 9.
    uint64_t entries;
    // The counts fit tiles of 96: a 193 by 193 supernode has 3 * 3 and a 193 by 96 one has 3.
    // Supernodes of 96 by 96 and 192 by 96 count none.
    uint64_t tiles;
  };
  const Case cases[] = {
      {{{0}, {1}, {2}}, 0, 3, 3, 0},
      {TwoCliques(1, 1, 1), NorvFlagNoAmalgamation, 2, 2 + 4, 0},
      {TwoCliques(1, 1, 1), 0, 1, 9, 0},
      {TwoCliques(40, 40, 1), 0, 2, 41 * 41 + 41 * 40, 0},
      {TwoCliques(0, 0, 96), 0, 1, 96 * 96, 0},
      {TwoCliques(0, 0, 97), 0, 1, 97 * 97, 4},
      {TwoCliques(96, 96, 96), NorvFlagNoAmalgamation, 2, 192 * 192 + 192 * 96, 4},
      {TwoCliques(96, 96, 97), NorvFlagNoAmalgamation, 2, 193 * 193 + 193 * 96, 9 + 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    CompressedPattern pattern(c.columns, int(c.columns.size()));
    const auto symbolic = NorvFactor(NorvFactorizationLLT, pattern.structure(kLower),
                                     {.flags = c.flags, .orderMethod = NorvOrderMethodUser});
    const Record& record = RecordOf<Record>(symbolic);
    EXPECT_EQ(std::tuple(record.supernodeCount, record.factorEntryCount, record.tileCount),
              std::tuple(c.supernodes, c.entries, c.tiles));
    NorvCleanup(symbolic);
  }
}

}  // namespace
}  // namespace norv::test
