// The LU analysis as a caller sees it: refusals, stated sizes and the ordering.

#include "support/callbacks.h"
#include "symbolic/lu/patterns.h"

#include <norv/norv.h>

#include <gtest/gtest.h>

namespace norv::test {
namespace {

const ColumnLists kDense2 = {{0, 1}, {0, 1}};

// Each case starts from a full 2x2 pattern and changes only the fields it names. The exact text is
// compared, so a case also fixes which refusal is reported where several could apply.
TEST(LUAnalysis, RefusesWhatItCannotFactor) {
  struct Case {
    NorvStatusCode status;
    std::string message;
    ColumnLists columns = kDense2;
    // Rows beyond the number of columns. One extra row with blocks of 3 gives (2 + 1) * 3 by 2 *
    // 3, the 9x6 of the message.
    int extraRows = 0;
    int blockSize = 1;
    NorvMatrixKind kind = NorvOrdinary;
    NorvOrderMethod method = NorvOrderMethodDefault;
    // Empty means a null pointer. With NorvOrderMethodUser the natural order is then expected, in
    // which columns {0, 1} and {0} leave diagonal 1 without an entry.
    std::vector<int32_t> ordering = {};
    // Numbers below the row count mean rows, the following ones columns, and -1 ends the list.
    // With 2 rows, {2, -1} ignores column 0 and leaves 2x1.
    std::vector<int32_t> ignored = {};
  };
  const std::string shape =
      "Norv LU factorization only supports square matrices, but supplied matrix without any "
      "ignored rows and columns has shape ";
  const std::string singular = "Matrix is structurally singular.";
  const std::string unmatched =
      "Unable to construct maximal transversal, matrix is structurally singular.";
  // In {0, 0, 2, 3} the distinct numbers take away one row and both columns, so the rest is not
  // square; in {0, 0, 2, 2} they take one of each, and the repetition itself is reported. The
  // singular patterns lack a distinct row for each column: a column is empty, or is emptied by
  // ignoring row 2, or several columns compete for too few rows. In {{0, -1}, {0, 2}} both columns
  // are left with row 0 alone once the rows outside the matrix are dropped.
  const Case cases[] = {
      {.status = NorvStatusBadArgument,
       .message = "LU factorization only supports matrices of kind NorvOrdinary.\n",
       .kind = NorvSymmetric},
      {.status = NorvStatusBadArgument,
       .message = "options->ignoreRowsAndColumns is not supported for LU factorization with "
                  "blockSize > 1.\n",
       .blockSize = 2,
       .ignored = {-1}},
      {.status = NorvStatusBadArgument,
       .message = shape + "9x6.\n",
       .extraRows = 1,
       .blockSize = 3},
      {.status = NorvStatusBadArgument, .message = shape + "2x1.\n", .ignored = {2, -1}},
      {.status = NorvStatusBadArgument,
       .message = "options.ignoreRowsAndColumns[1] (4) is repeated or out of range.\n",
       .ignored = {0, 4, -1}},
      {.status = NorvStatusBadArgument,
       .message = "After removing ignored rows and columns, resulting matrix is not square.\n",
       .ignored = {0, 0, 2, 3, -1}},
      {.status = NorvStatusBadArgument,
       .message = "options.ignoreRowsAndColumns[1] (0) is repeated or out of range.\n",
       .ignored = {0, 0, 2, 2, -1}},
      {.status = NorvStatusBadArgument,
       .message =
           "options.ordering is not a permutation: entry 3 (1) is repeated or out of range.\n",
       .method = NorvOrderMethodUser,
       .ordering = {1, 0, 1, 1}},
      {.status = NorvStatusBadArgument,
       .message = "User-supplied ordering does not place an entry on diagonal 1.",
       .columns = {{0, 1}, {0}},
       .method = NorvOrderMethodUser},
      {.status = NorvStatusIncomplete,
       .message = "The specified options.orderMethod (4) is not supported for thisfactorization "
                  "type (83).\n",
       .method = NorvOrderMethodCOLAMD},
      {NorvStatusSingular, singular, {{0, 1}, {}}},
      {NorvStatusSingular, singular, {{0, -1}, {0, 2}}},
      {NorvStatusSingular, singular, {{0, 0, 1, 1}, {2, 3}, {2, 3}, {2, 3}}},
      {NorvStatusSingular, singular, {{0}, {0}, {1, 2, 3}, {1, 2, 3}}},
      {.status = NorvStatusSingular,
       .message = singular,
       .columns = {{2}, {0, 1}},
       .extraRows = 1,
       .ignored = {2, -1}},
      {NorvStatusSingular, unmatched, {{0, 1}, {0, 1}, {0, 1}, {2, 3, 4}, {2, 3, 4}}},
  };
  // A copy, because options.ordering points to memory that an analysis can write to, while cases
  // is const.
  for (Case c : cases) {
    const Watch watch;
    CompressedPattern pattern(c.columns, int(c.columns.size()) + c.extraRows);
    NorvSymbolicFactorOptions options = watch.options();
    options.orderMethod = c.method;
    options.ordering = c.ordering.empty() ? nullptr : c.ordering.data();
    options.ignoreRowsAndColumns = c.ignored.empty() ? nullptr : c.ignored.data();

    const auto symbolic = NorvFactor(NorvFactorizationLUAuto,
                                     pattern.structure({.kind = c.kind}, c.blockSize), options);
    EXPECT_EQ(watch.takeMessage(), c.message);
    EXPECT_EQ(symbolic.statusCode, c.status) << c.message;
    EXPECT_EQ(symbolic.symbolicData, nullptr);
  }
}

TEST(LUAnalysis, StatesTheSizesOfTheNumericPhase) {
  struct Case {
    NorvFactorizationType type;
    ColumnLists columns;
    int blockSize;
    std::array<uint64_t, 3> bytes;  // The factor in float and in double, and the workspace.
  };
  // Rows repeated or outside the matrix take no room, so {0, 0, 7} costs as much as {0}. For this
  // pattern NorvFactorizationLUAuto adds 24 bytes to either factor, 212 against 188 and 224
  // against 200, and none to the workspace.
  const Case cases[] = {
      {NorvFactorizationLUNoPivoting, {{0}}, 1, {188, 200, 80}},
      {NorvFactorizationLUNoPivoting, {{0, 0, 7}}, 1, {188, 200, 80}},
      {NorvFactorizationLUAuto, {{0}}, 1, {212, 224, 80}},
      {NorvFactorizationLULocalPivoting, {{0}, {0, 1}}, 3, {428, 584, 440}},  // Singletons.
      {NorvFactorizationLUThresholdPivoting, kDense2, 2, {376, 472, 304}},    // One front.
  };
  for (const Case& c : cases) {
    // The temporary pattern owns the arrays and lives until NorvFactor has returned.
    const auto symbolic =
        NorvFactor(c.type, CompressedPattern(c.columns).structure({}, c.blockSize));
    EXPECT_EQ((std::array{symbolic.factorBytesSingle, symbolic.factorBytesDouble,
                          symbolic.workspaceBytesDouble}),
              c.bytes);
    EXPECT_EQ(symbolic.workspaceBytesSingle, symbolic.workspaceBytesDouble);
    NorvCleanup(symbolic);
  }
}

// Had a block's own ordering been written, or the one after amalgamation, the sizes would differ.
TEST(LUAnalysis, TheOrderingThatItReturnsReproducesTheAnalysis) {
  for (int seed = 0; seed < 50; ++seed) {
    Random random(seed);
    const int n = random.integer(2, 80);
    CompressedPattern pattern(RandomUnsymmetricColumns(n, random));
    const Watch watch;
    // Room for n rows and then n columns. As -1 is no valid position, the second call would refuse
    // the array if the first had not filled it.
    std::vector<int32_t> ordering(2 * n, -1);
    NorvSymbolicFactorOptions options = watch.options();
    options.ordering = ordering.data();

    const auto computed = NorvFactor(NorvFactorizationLUAuto, pattern.structure(), options);
    // The array that the first call filled is now read as input.
    options.orderMethod = NorvOrderMethodUser;
    const auto repeated = NorvFactor(NorvFactorizationLUAuto, pattern.structure(), options);
    EXPECT_EQ(repeated.statusCode, NorvStatusSuccess) << seed;
    EXPECT_EQ(repeated.factorBytesDouble, computed.factorBytesDouble) << seed;
    NorvCleanup(computed);
    NorvCleanup(repeated);
  }
}

TEST(LUAnalysis, SurvivesTheFailureOfAnyAllocation) {
  Random random(1);
  ColumnLists columns = RandomUnsymmetricColumns(300, random);
  // Row 300 occurs in no other column, so this column can only be matched with it, and the matrix
  // is reducible.
  columns.push_back({0, 300});
  CompressedPattern pattern(columns);
  for (const NorvOrderMethod method : {NorvOrderMethodAMD, NorvOrderMethodUser}) {
    RefuseEachAllocation([&](const Watch& watch) {
      NorvSymbolicFactorOptions options = watch.options();
      options.orderMethod = method;
      const auto symbolic = NorvFactor(NorvFactorizationLUAuto, pattern.structure({}, 20), options);
      if (watch.hasRefused()) {
        EXPECT_EQ(symbolic.statusCode, NorvStatusIncomplete);
        EXPECT_TRUE(watch.takeMessage().starts_with("Allocation of size "));
      }
      // Also runs after a refused allocation, so it has to accept a failed result.
      NorvCleanup(symbolic);
      return symbolic.statusCode;
    });
  }
}

}  // namespace
}  // namespace norv::test
