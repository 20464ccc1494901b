// What a caller sees of the symmetric analysis: its sizes, its ordering and its refusals.

#include "support/callbacks.h"
#include "support/elements.h"
#include "symbolic/column_lists.h"

#include <gtest/gtest.h>
#include <norv/norv.h>

#include <string>

namespace norv::test {
namespace {

// Checks the symmetric analysis through what NorvFactor hands back: byte counts, the caller's
// ordering array, status codes and messages. The patterns are tiny lower triangles, so sizes are
// known exactly or can be compared between two orderings to tell whether the factor filled in.
// Runs that are meant to fail take their options from a Watch, which also yields the message for
// comparison.
constexpr NorvAttributes_t kLower = {.lowerTriangle = 1, .kind = NorvSymmetric};

// The first column is full: eliminating it first fills everything, and last nothing.
const ColumnLists kArrow = {{0, 1, 2, 3}, {1}, {2}, {3}};

TEST(SymmetricAnalysis, StatesTheSizesOfTheNumericPhase) {
  CompressedPattern pattern({{0}}, 1);
  const ThreadCount threads(8);
  constexpr uint64_t kShared = 8 + 41 + 32 + 19200 + 4;
  // Comes to 1050708 bytes. A run with eight threads needs this eight times on top of the shared
  // part, and the single-thread flag brings it down to once, even though eight threads are
  // available.
  constexpr uint64_t kPerThread = 8 * (2 * 65536 + 1) + 4 * (1 + 512) + 72;

  const auto serial =
      NorvFactor(NorvFactorizationLLT, pattern.structure(kLower), {.flags = NorvFlagSingleThread});
  EXPECT_EQ(serial.workspaceBytesDouble, kShared + kPerThread);
  EXPECT_EQ(serial.factorBytesSingle, 172u);

  const auto parallel = NorvFactor(NorvFactorizationLLT, pattern.structure(kLower));
  EXPECT_EQ(parallel.workspaceBytesDouble, kShared + 8 * kPerThread);

  const auto pivoted = NorvFactor(NorvFactorizationLDLTAuto, pattern.structure(kLower));
  // The automatic choice is resolved during the analysis, so the caller can already read the
  // pivoting method from the result.
  EXPECT_EQ(pivoted.factorizationType, NorvFactorizationLDLTTPP);
  EXPECT_EQ(pivoted.factorBytesSingle, 188u);
  for (const auto& symbolic : {serial, parallel, pivoted}) NorvCleanup(symbolic);
}

TEST(SymmetricAnalysis, WritesAndReadsOrderingsAsPositions) {
  CompressedPattern pattern(kArrow, 4);
  const auto factorBytes = [&](NorvOrderMethod method, int32_t* ordering) {
    const auto symbolic = NorvFactor(NorvFactorizationLLT, pattern.structure(kLower),
                                     {NorvFlagNoAmalgamation, method, ordering});
    // The size is a plain field of the returned value, so it can still be read after the cleanup.
    NorvCleanup(symbolic);
    return symbolic.factorBytesDouble;
  };
  const uint64_t filled = factorBytes(NorvOrderMethodUser, nullptr);
  // Entry j is the new position of column j: the full column 0 goes to position 3 and column 1 to
  // position 0. It is not a list of columns in elimination order.
  Indices hubLast = {3, 0, 1, 2};
  const uint64_t sparse = factorBytes(NorvOrderMethodUser, hubLast.data());
  EXPECT_NE(sparse, filled);
  // An ordering supplied by the caller is only read.
  EXPECT_EQ(hubLast, (Indices{3, 0, 1, 2}));

  for (const auto method : {NorvOrderMethodDefault, NorvOrderMethodAMD, NorvOrderMethodMETIS}) {
    Indices ordering(4, -1);
    EXPECT_EQ(factorBytes(method, ordering.data()), sparse);
    EXPECT_EQ(ordering[0], 3);
    // Feeding the written ordering back must give the same factor size, which shows that output
    // and input use the same convention.
    EXPECT_EQ(factorBytes(NorvOrderMethodUser, ordering.data()), sparse);
  }
}

// METIS itself cannot be trusted with them.
TEST(SymmetricAnalysis, HidesRepeatedEntriesFromMetis) {
  const int n = 300;
  Random random(1);
  ColumnLists columns(n);
  // Refers to the columns rather than copying them, so the second call sees the repeats added in
  // between.
  const auto order = [&] {
    CompressedPattern pattern(columns, n);
    Indices ordering(n);
    NorvCleanup(NorvFactor(NorvFactorizationLLT, pattern.structure(kLower),
                           {.orderMethod = NorvOrderMethodMETIS, .ordering = ordering.data()}));
    return ordering;
  };
  // Stopping 20 columns short of the end keeps the largest row, j + 20, inside the matrix. The two
  // rows differ, so there are no repeats yet.
  for (int j = 0; j + 20 < n; ++j) columns[j] = {j + 1, j + random.integer(2, 20)};
  const Indices withoutRepeats = order();
  // Names row j + 1 three more times in every other column. The set of entries is unchanged, and
  // so the ordering must be too.
  for (int j = 0; j + 20 < n; j += 2) columns[j].insert(columns[j].end(), 3, j + 1);
  EXPECT_EQ(order(), withoutRepeats);
}

TEST(SymmetricAnalysis, RefusesBadOptions) {
  struct Case {
    NorvOrderMethod method;
    Indices ordering;
    Indices ignoreList;
    NorvStatusCode status;
    std::string message;
  };
  Case cases[] = {
      {NorvOrderMethodUser, {0, 1, 1, 3}, {-1}, NorvStatusBadArgument, "entry 2 (1)"},
      {NorvOrderMethodUser, {0, 1, 2, 4}, {-1}, NorvStatusBadArgument, "entry 3 (4)"},
      {NorvOrderMethodUser, {-1, 1, 2, 3}, {-1}, NorvStatusBadArgument, "entry 0 (-1)"},
      {NorvOrderMethodAMD, {9, 9, 9, 9}, {7, 8, -1}, NorvStatusBadArgument, "Columns[1] (8)"},
      {NorvOrderMethodAMD, {9, 9, 9, 9}, {2, 0, 2, -1}, NorvStatusBadArgument, "Columns[2] (2)"},
      {NorvOrderMethodCOLAMD,
       {9, 9, 9, 9},
       {-1},
       NorvStatusIncomplete,
       "The specified options.orderMethod (4) is not supported for thisfactorization type (4).\n"}};
  CompressedPattern pattern(kArrow, 4);
  for (Case& c : cases) {
    const Watch watch;
    Indices ordering = c.ordering;
    NorvSymbolicFactorOptions options = watch.options();
    options.orderMethod = c.method;
    options.ordering = ordering.data();
    options.ignoreRowsAndColumns = c.ignoreList.data();
    const auto symbolic =
        NorvFactor(NorvFactorizationLDLTAuto, pattern.structure(kLower, 2), options);
    EXPECT_EQ(symbolic.statusCode, c.status) << c.message;
    // A refused analysis holds no data, so there is nothing to clean up.
    EXPECT_EQ(symbolic.symbolicData, nullptr);
    EXPECT_PRED_FORMAT2(testing::IsSubstring, c.message, watch.takeMessage());
    // The ordering must come back untouched, even with the methods that would otherwise write it.
    EXPECT_EQ(ordering, c.ordering);
  }
}

// The entries are counted before any is read, so a mere claim to that many will do.
TEST(Analyses, ReportAWorkspaceThatOverflows) {
  // The count fits in 64 bits, but at eight bytes an entry the total would be 2^64, one more than
  // uint64_t can hold. Only one row index really exists, so reading on would run past it.
  int64_t columnPointers[] = {0, int64_t{1} << 61};
  int32_t row = 0;
  for (const auto type : {NorvFactorizationLLT, NorvFactorizationLUAuto}) {
    const Watch watch;
    const NorvAttributes_t attributes = type == NorvFactorizationLLT ? kLower : NorvAttributes_t{};
    const NorvMatrixStructure structure = {1, 1, columnPointers, &row, attributes, 1};
    EXPECT_EQ(NorvFactor(type, structure, watch.options()).statusCode, NorvStatusIncomplete);
    EXPECT_EQ(watch.takeMessage(),
              "Computation of workspace required for symbolic analysis overflowed.\n");
  }
}

TEST(SymmetricAnalysis, SurvivesEachRefusedAllocation) {
  CompressedPattern pattern(kArrow, 4);
  for (const auto method : {NorvOrderMethodAMD, NorvOrderMethodMETIS}) {
    RefuseEachAllocation([&](const Watch& watch) {
      // Options taken from the watch put the analysis's allocations under its control. Cleanup
      // runs whether or not the analysis succeeded.
      NorvSymbolicFactorOptions options = watch.options();
      options.orderMethod = method;
      const auto symbolic = NorvFactor(NorvFactorizationLLT, pattern.structure(kLower), options);
      NorvCleanup(symbolic);
      return symbolic.statusCode;
    });
  }
}

}  // namespace
}  // namespace norv::test
