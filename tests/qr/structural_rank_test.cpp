// QR refuses a pattern that no values can give full rank, and factors every other one. The judge is
// a plain augmenting-path matching of the scalar pattern.

#include "qr/problems.h"
#include "support/callbacks.h"

#include <functional>

namespace norv::test {
namespace {

NORV_TYPED_SUITE(QRStructuralRank);

// The largest number of columns that can each have a row of their own.
int MatchingSize(const std::vector<Indices>& rowsOfColumn, int rowCount) {
  std::vector<int> columnOfRow(rowCount, -1);
  std::vector<int> visited(rowCount, -1);
  const std::function<bool(int, int)> augment = [&](int column, int search) {
    for (const int row : rowsOfColumn[column]) {
      if (std::exchange(visited[row], search) == search) continue;
      if (columnOfRow[row] < 0 || augment(columnOfRow[row], search)) {
        columnOfRow[row] = column;
        return true;
      }
    }
    return false;
  };
  int size = 0;
  for (int column = 0; column < int(rowsOfColumn.size()); ++column) size += augment(column, column);
  return size;
}

// Whether A, as QR reads it, has full structural rank once the listed rows and columns are left
// out. With a list, a column that meets no row that is left is left out too, and then a row that
// meets no column that is left.
bool HasFullRank(const Triplets& a, const Indices& ignored, bool hasList) {
  std::vector<bool> rowKept(a.rows, true);
  std::vector<bool> columnKept(a.columns, true);
  for (const int v : ignored) (v < a.rows ? rowKept[v] : columnKept[v - a.rows]) = false;
  std::vector<Indices> rowsOfColumn(a.columns);
  for (const auto& e : a.entries) {
    if (rowKept[e.row] && columnKept[e.column]) rowsOfColumn[e.column].push_back(e.row);
  }
  if (hasList) {
    for (int j = 0; j < a.columns; ++j) columnKept[j] = columnKept[j] && !rowsOfColumn[j].empty();
    std::vector<bool> rowMeetsColumn(a.rows, false);
    for (int j = 0; j < a.columns; ++j) {
      for (const int i : rowsOfColumn[j]) rowMeetsColumn[i] = true;
    }
    for (int i = 0; i < a.rows; ++i) rowKept[i] = rowKept[i] && rowMeetsColumn[i];
  }
  const int rows = int(std::ranges::count(rowKept, true));
  const int columns = int(std::ranges::count(columnKept, true));
  return MatchingSize(rowsOfColumn, a.rows) == std::min(rows, columns);
}

// The scalar pattern that QR reads: every stored block is dense, a symmetric one stands for its
// mirror image too, and a view transposes.
template <typename T>
Triplets ScalarPattern(const NorvMatrix<T>& a) {
  const auto& s = a.structure;
  const int b = s.blockSize;
  Triplets pattern = {s.rowCount * b, s.columnCount * b};
  const auto addBlock = [&](int r, int c) {
    for (int i = 0; i < b; ++i) {
      for (int j = 0; j < b; ++j) pattern.add(r * b + i, c * b + j, 1);
    }
  };
  for (int c = 0; c < s.columnCount; ++c) {
    for (int64_t k = s.columnPointers[c]; k < s.columnPointers[c + 1]; ++k) {
      addBlock(s.rowIndexArray[k], c);
      if (s.attributes.kind == NorvSymmetric) addBlock(c, s.rowIndexArray[k]);
    }
  }
  return s.attributes.transposed ? Transpose(pattern) : pattern;
}

// Columns 1, 2 and 4 meet only rows 0 and 5, yet no front has fewer rows than pivots.
const Triplets kHiddenDeficiency = {6,
                                    6,
                                    {{3, 0, 1},
                                     {4, 0, 2},
                                     {0, 1, 3},
                                     {0, 2, 4},
                                     {5, 2, 5},
                                     {1, 3, 6},
                                     {2, 3, 7},
                                     {5, 3, 8},
                                     {0, 4, 9},
                                     {5, 4, 1},
                                     {2, 5, 2},
                                     {3, 5, 3}}};

TYPED_TEST(QRStructuralRank, IsDecidedExactlyForEveryShapeKindViewAndIgnoreList) {
  using T = TypeParam;
  Random random(13);
  const Watch watch;
  int outcomes[2] = {0, 0};
  for (int trial = 0; trial < 1500; ++trial) {
    const int blockSize = random.chance(0.25) ? 2 : 1;
    const NorvMatrixKind kind = random.chance(0.8)   ? NorvOrdinary
                                : random.chance(0.5) ? NorvSymmetric
                                                     : NorvKindTriangular;
    const int m = random.integer(3, 30 / blockSize);
    const int n = kind == NorvOrdinary ? random.integer(3, 30 / blockSize) : m;
    Triplets stored = {m * blockSize, n * blockSize};
    for (int j = 0; j < n; ++j) {
      for (int k = random.integer(1, 3); k > 0; --k) {
        const int i = kind == NorvOrdinary ? random.integer(0, m - 1) : random.integer(j, m - 1);
        stored.add(i * blockSize + random.integer(0, blockSize - 1),
                   j * blockSize + random.integer(0, blockSize - 1), random.element<T>());
      }
    }
    if (trial == 0) stored = kHiddenDeficiency;
    Sparse<T> a(stored, {.lowerTriangle = true, .kind = kind}, blockSize);
    for (T& value : a.values) value = random.element<T>();  // Every block is full.
    const NorvMatrix<T> viewed = Viewed(
        a.matrix(),
        random.chance(0.3) ? (NorvIsComplex<T> ? View::kAdjoint : View::kTranspose) : View::kPlain);
    const Triplets meaning = ScalarPattern(viewed);

    Indices ignored;
    const bool hasList = random.chance(0.3);
    if (hasList) {
      for (const int v : random.permutation(meaning.rows + meaning.columns)) {
        if (random.chance(0.15)) ignored.push_back(v);
      }
    }
    Indices list = ignored;
    list.push_back(-1);

    NorvSymbolicFactorOptions options = watch.options();
    options.orderMethod = NorvOrderMethod(random.integer(0, 4));
    options.ignoreRowsAndColumns = hasList ? list.data() : nullptr;
    const bool full = HasFullRank(meaning, ignored, hasList);
    ++outcomes[full];
    const NorvStatusCode expected = full ? NorvStatusSuccess : NorvStatusSingular;
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    for (const NorvFactorizationType type : {kQR, kAtA}) {
      const auto symbolic = NorvFactor(type, viewed.structure, options);
      EXPECT_EQ(symbolic.statusCode, expected);
      NorvCleanup(symbolic);
      const auto factored = NorvFactor(type, viewed, options, {});
      EXPECT_EQ(factored.statusCode, expected);
      NorvCleanup(factored);
    }
    EXPECT_TRUE(watch.takeMessages().empty());
    EXPECT_EQ(watch.liveBlocks(), 0);
  }
  // Both answers must have been put to the test many times.
  EXPECT_GT(outcomes[0], 300);
  EXPECT_GT(outcomes[1], 300);
}

}  // namespace
}  // namespace norv::test
