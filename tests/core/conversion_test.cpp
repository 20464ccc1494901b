// Building matrices from coordinates, and from those of the companion library.

#include "support/callbacks.h"
#include "support/operands.h"

#include <norv/norv.h>

#include <bit>

// Takes the place of the library's stand-in, as the real companion library would. Only a single
// pending update can be applied: it fixes the number of rows.
int32_t norv_commit(void* matrix) {
  // The row count is written before the pending updates are examined, so a conversion that reads
  // its sizes after the commit sees 1 whatever the caller had set.
  auto& m = *static_cast<norv_m_double*>(matrix);
  m.rows = 1;
  return m.pendingUpdates == 1 ? 0 : -1;
}

namespace norv::test {
namespace {

template <typename T>
struct Entries {
  std::vector<int32_t> rows;
  std::vector<int32_t> columns;
  // Holds side * side elements for each coordinate pair, block after block, each block column by
  // column.
  std::vector<T> values;
};

// What the entries are meant to give, worked out element by element.
template <typename T>
Dense Intended(const Entries<T>& e, int n, int side, NorvMatrixKind kind, bool lower) {
  // A unit triangular matrix has ones on its diagonal whatever is stored there, so it starts as
  // the identity and diagonal entries are skipped below.
  Dense a = kind == NorvKindUnitTriangular ? Dense::Identity(n * side) : Dense(n * side, n * side);
  for (size_t p = 0; p < e.values.size(); ++p) {
    // For side 2 and p = 6, the block is k = 1, the row within it 6 % 2 = 0 and the column 6 / 2 %
    // 2 = 1.
    const size_t k = p / (side * side);
    // A block with a coordinate outside the matrix is ignored whole, not treated as an error.
    if (e.rows[k] < 0 || e.rows[k] >= n || e.columns[k] < 0 || e.columns[k] >= n) continue;
    const int i = e.rows[k] * side + p % side;
    const int j = e.columns[k] * side + p / side % side;
    const Number value = e.values[p];
    const bool named = lower ? i >= j : i <= j;
    // Triangular and Hermitian kinds drop what lies outside the named triangle. A symmetric matrix
    // takes entries from both: a at (0, 1) and b at (1, 0) give a + b in both places.
    if (kind != NorvOrdinary && kind != NorvSymmetric && !named) continue;
    if (kind == NorvKindUnitTriangular && i == j) continue;
    // Adding, not assigning, makes repeated coordinates sum up.
    a(i, j) += value;
    // Diagonal elements are left out of the mirroring, or they would count twice.
    if (i != j && kind >= NorvSymmetric)
      a(j, i) += kind == NorvHermitian ? std::conj(value) : value;
  }
  return a;
}

NORV_TYPED_SUITE(Conversion);

// Compares both overloads, the one that allocates and the one that fills memory of the caller,
// with the dense reference. Some 40 blocks for 25 positions make repeats likely, and a count of 0
// covers the empty matrix.
TYPED_TEST(Conversion, CoordinatesOfEveryKindInEitherStorage) {
  using T = TypeParam;
  Random random(1);
  const int n = 5;
  for (const NorvMatrixKind kind : {0U, 1U, 2U, 3U, kSelfAdjoint<T>}) {
    for (const auto& [lower, side, count] :
         {std::tuple(true, 1, 41), {false, 1, 40}, {true, 2, 40}, {false, 3, 41}, {true, 1, 0}}) {
      SCOPED_TRACE(testing::Message()
                   << "kind " << kind << ", lower " << lower << ", block size " << side);
      Entries<T> e;
      for (int k = 0; k < count; ++k) {
        // The range begins at -1 so that some blocks can fall outside the matrix.
        e.rows.push_back(random.integer(-1, n));
        e.columns.push_back(random.integer(-1, n));
        for (int p = 0; p < side * side; ++p) e.values.push_back(random.element<T>());
      }
      const auto word = std::bit_cast<NorvAttributes_t>(
          NorvComplexAttributes_t{.lowerTriangle = lower, .kind = kind});
      // Each block needs its values and a 4-byte row index, and each column an 8-byte pointer. For
      // double, side 1 and 41 blocks this gives 12 * 41 + 40 + 36 = 568 bytes.
      Buffer storage((sizeof(T) * side * side + 4) * count + 8 * n + 36), workspace(4 * n);
      const NorvMatrix<T> owned = NorvConvertFromCoordinate(n, n, count, side, word, e.rows.data(),
                                                            e.columns.data(), e.values.data());
      const NorvMatrix<T> lent =
          NorvConvertFromCoordinate(n, n, count, side, word, e.rows.data(), e.columns.data(),
                                    e.values.data(), storage.data(), workspace.data());
      EXPECT_LE(RelativeError(ToDense(Meaning(owned)), Intended(e, n, side, kind, lower)),
                4 * kEpsilon<T>);
      // Equality is exact here: where the result is stored must not alter the arithmetic.
      EXPECT_EQ(ToDense(Meaning(lent)), ToDense(Meaning(owned)));
      EXPECT_FALSE(lent.structure.attributes.allocatedByLibrary);
      // The transpose is a view of the same arrays, so cleaning it up releases what owned refers
      // to, and owned must not be cleaned up as well. The lent matrix lives in the buffers above.
      NorvCleanup(NorvGetTranspose(owned));
    }
  }
}

// Column 0 receives row 2, then row 0, and the fourth entry repeats the first. That leaves rows 2,
// 0 in column 0 and row 1 in column 1: the rows keep their order of arrival and are not sorted.
TEST(Coordinates, RepeatsMergeInOrderOfFirstAppearanceEvenWithoutValues) {
  const int32_t rows[] = {2, 1, 0, 2};
  const int32_t columns[] = {0, 1, 0, 0};
  const auto A = NorvConvertFromCoordinate<float>(3, 2, 4, 0, {}, rows, columns, nullptr);
  const auto& s = A.structure;
  EXPECT_EQ(std::vector(s.columnPointers, s.columnPointers + 3), (std::vector<int64_t>{0, 2, 3}));
  EXPECT_EQ(std::vector(s.rowIndexArray, s.rowIndexArray + 3), (std::vector{2, 0, 1}));
  NorvCleanup(A);
}

TEST(Coordinates, RepeatedDiagonalBlocksStoreOneUnitDiagonal) {
  const int32_t zeros[] = {0, 0};
  // Stored by columns, the blocks have 2 and 3 below the diagonal, which sum to 5. The sevens
  // above it are dropped, and the diagonal is 1, neither 5 + 6 nor a sum of two ones.
  const double blocks[] = {5, 2, 7, 5, 6, 3, 7, 6};
  const auto A = NorvConvertFromCoordinate(
      1, 1, 2, 2, {.lowerTriangle = true, .kind = NorvKindUnitTriangular}, zeros, zeros, blocks);
  EXPECT_EQ(std::vector(A.values, A.values + 4), (std::vector<double>{1, 5, 0, 1}));
  NorvCleanup(A);
}

TEST(CoordinatesDeathTest, RefusesBadCounts) {
  // The arrays are null, so each refusal has to come before they are read. Several arguments are
  // bad at once in the first calls, which fixes the order of the checks: rows, columns, blocks.
  const auto convert = [](int m, int n, int64_t count, NorvMatrixKind kind) {
    NorvConvertFromCoordinate<double>(m, n, count, 1, {.kind = kind}, nullptr, nullptr, nullptr);
  };
  EXPECT_STOPS(convert(-1, -2, -3, 0), "rowCount (-1) must be non-negative.\n");
  EXPECT_STOPS(convert(1, -2, -3, 0), "columnCount (-2) must be non-negative.\n");
  EXPECT_STOPS(convert(1, 2, -3, 0), "blockCount (-3) must be non-negative.\n");
  EXPECT_STOPS(convert(1, 2, 0, NorvSymmetric),
               "attributes.kind must be NorvOrdinary if matrix is not square.\n");
  // At 12 bytes for each block, 2^62 blocks exceed what 64 bits can count, so the size must be
  // caught as an overflow and not wrap to a small one.
  EXPECT_STOPS(convert(1, 1, int64_t{1} << 62, 0), "Failed to allocate storage for result.\n");
}

TYPED_TEST(Conversion, CompanionMatricesOfEverySchemeAndProperty) {
  using T = TypeParam;
  // [1 0; 0 3; 2 4] in each scheme.
  std::vector<int64_t> columnStarts = {0, 2, 4}, rowsByColumn = {0, 2, 1, 2};
  std::vector<int64_t> rowStarts = {0, 1, 2, 4}, columnsByRow = {0, 1, 0, 1};
  std::vector<T> byColumn = {1, 2, 3, 4}, byRow = {1, 3, 2, 4};
  // The negative zero must be dropped like the other zeros, or the count of 4 stored entries below
  // would not hold.
  std::vector<T> denseColumns = {1, T(-0.0), 2, 0, 3, 4}, denseRows = {1, 0, 0, 3, 2, 4};
  norv_storage_record<T> schemes[] = {
      {NORV_COMPRESSED_COLUMNS, byColumn.data(), rowsByColumn.data(), columnStarts.data()},
      {NORV_COMPRESSED_ROWS, byRow.data(), columnsByRow.data(), rowStarts.data()},
      {NORV_DENSE_COLUMNS, denseColumns.data()},
      {NORV_DENSE_ROWS, denseRows.data()}};
  const Dense expected = ToDense({3, 2, {{0, 0, 1}, {2, 0, 2}, {1, 1, 3}, {2, 1, 4}}});
  // Expected attribute words, indexed by property code. Schemes with a positive code use this
  // table and the others the next one.
  const uint32_t direct[] = {0x8000, 0x8004, 0x8006, 0x8000, 0x800c,
                             0x8000, 0x8000, 0x8000, 0x800e, 0x8000};
  const uint32_t byRows[] = {0x8001, 0x8007, 0x8005, 0x8001, 0x800f,
                             0x8001, 0x8001, 0x8001, 0x800d, 0x8001};

  for (norv_storage_record<T>& storage : schemes) {
    for (int property = 0; property <= 9; ++property) {
      norv_matrix<T> companion = {
          .propertyCode = property, .rows = 3, .columns = 2, .storageRecord = &storage};
      NorvMatrix<T> A = NorvConvertFromOpaque(&companion);
      EXPECT_EQ(std::bit_cast<uint32_t>(A.structure.attributes),
                (storage.schemeCode > 0 ? direct : byRows)[property]);
      EXPECT_EQ(A.structure.columnPointers[A.structure.columnCount], 4);
      // With the kind reset, the comparison covers all four stored elements, whatever structure
      // the property gave the matrix.
      A.structure.attributes.kind = NorvOrdinary;
      EXPECT_EQ(ToDense(Meaning(A)), expected) << "scheme " << storage.schemeCode;
      NorvCleanup(A);
    }
  }
}

TEST(CompanionDeathTest, CommitsFirstAndRefusesWhatItCannotRead) {
  double value = NAN;
  norv_storage_record<double> dense = {NORV_DENSE_COLUMNS, &value}, unknown = {3};
  const auto convert = [](norv_m_double m) { return NorvConvertFromOpaque(&m); };
  // The row count of -1 would be refused if it were read before the commit, which replaces it by
  // 1. The single element is then stored although it is NaN.
  const auto A = convert({.rows = -1, .columns = 1, .storageRecord = &dense, .pendingUpdates = 1});
  EXPECT_EQ(A.structure.columnPointers[1], 1) << "NaN differs from zero";
  NorvCleanup(A);

  // There is no storage record either, so this also shows that a failed commit is reported before
  // an empty matrix.
  EXPECT_STOPS(convert({.pendingUpdates = 2}), "Failed to commit pending updates to norv_matrix\n");
  // The message contains an address that varies from run to run, so it is matched by a pattern.
  EXPECT_DEATH(convert({}), "^Matrix to be converted \\(0x[0-9a-f]+\\) is empty.\n$");
  EXPECT_STOPS(convert({.storageRecord = &unknown}), "Unexpected matrix storage scheme 3.\n");
  // 2^31 is one more than the largest int. The columns are bad too, but the rows are reported
  // first.
  EXPECT_STOPS(convert({.rows = 1L << 31, .columns = -1, .storageRecord = &dense}),
               "Number of rows (2147483648) is too large to represent as `int`.\n");
  // A negative count gets the same message as one that is too large.
  EXPECT_STOPS(convert({.columns = -1, .storageRecord = &dense}),
               "Number of columns (-1) is too large to represent as `int`.\n");
}

}  // namespace
}  // namespace norv::test
