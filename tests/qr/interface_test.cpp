// What a QR factorization states, refuses and reports.

#include "qr/problems.h"
#include "support/callbacks.h"

#include <norv/unchecked/families.h>

namespace norv::test {
namespace {

NORV_TYPED_SUITE(QRInterface);

// Dense 3 x 2: one front of 3 rows and 2 pivots.
const Triplets kDense = {3, 2, {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {0, 1, 4}, {1, 1, 5}, {2, 1, 7}}};

// Pins the exact byte counts for one small matrix in several forms. The second and third cases
// mean the same 2 x 3 matrix, yet the workspace depends on how it is stored: 1030 bytes as a
// transposed view against 574 stored wide. The factor takes 240 in every case.
TEST(QRSizes, FollowTheOrientationAndTheType) {
  Sparse<double> tall(kDense);
  Sparse<double> wide(Transpose(kDense));
  const struct {
    NorvFactorizationType type;
    NorvMatrix<double> matrix;
    // A solve needs the base plus a share for each right-hand side: for two of them, 40 + 2 * 328
    // = 696 bytes with QR and 64 with kAtA.
    uint64_t workspace, factor, solveBase, solvePerRightHandSide;
  } cases[] = {{kQR, tall.matrix(), 1030, 240, 40, 328},
               {kQR, NorvGetTranspose(tall.matrix()), 1030, 240, 40, 328},
               {kQR, wide.matrix(), 574, 240, 40, 328},
               {kAtA, tall.matrix(), 1094, 240, 0, 32}};
  for (const auto& expected : cases) {
    // The analysis sees the structure alone, and the second step adds the values.
    const auto symbolic = NorvFactor(expected.type, expected.matrix.structure);
    const auto factored = NorvFactor(symbolic, expected.matrix);
    EXPECT_EQ(symbolic.workspaceBytesDouble, expected.workspace);
    EXPECT_EQ(symbolic.factorBytesDouble, expected.factor);
    EXPECT_EQ(factored.solveWorkspaceBase, expected.solveBase);
    EXPECT_EQ(factored.solveWorkspacePerRightHandSide, expected.solvePerRightHandSide);
    NorvCleanup(symbolic);
    NorvCleanup(factored);
  }
}

TEST(QROrdering, IsWrittenBackOnlyByAMDAndMETIS) {
  Sparse<double> a(kDense);
  // Method 1 is left out, as it reads the array instead.
  for (NorvOrderMethod method : {0, 2, 3, 4}) {
    std::vector<int32_t> ordering = {9, 9};
    NorvCleanup(NorvFactor(kQR, a.matrix().structure, {0, method, ordering.data()}));
    // Either permutation of two columns sums to 0 + 1 = 1, while an untouched array still sums to
    // 9 + 9 = 18, so the check does not depend on the order chosen.
    const bool written = method == NorvOrderMethodAMD || method == NorvOrderMethodMETIS;
    EXPECT_EQ(ordering[0] + ordering[1], written ? 1 : 18) << int(method);
  }
}

TYPED_TEST(QRInterface, FindsSingularPatternsAndExactZeros) {
  using T = TypeParam;
  const Watch watch;
  // In the second, two columns share a single row; merged into one front with the third, they would
  // leave a rounding error in place of a zero.
  const Triplets deficient[] = {
      {3, 3, {{0, 0, 1}, {1, 1, 1}, {2, 1, 1}}},
      {4, 3, {{0, 0, 0.3}, {0, 1, 0.7}, {0, 2, 0.9}, {1, 2, 0.1}, {2, 2, 1.3}, {3, 2, 0.6}}}};
  NorvSymbolicFactorOptions options = watch.options();
  options.orderMethod = NorvOrderMethodUser;
  for (const Triplets& entries : deficient) {
    Sparse<T> a(entries);
    // No values are passed here: the analysis must find the deficiency from the pattern.
    EXPECT_EQ(NorvFactor(kQR, a.matrix().structure, options).statusCode, NorvStatusSingular);
    const auto factored = NorvFactor(kAtA, a.matrix(), options, {});
    EXPECT_EQ(factored.statusCode, NorvStatusSingular);
    // In one step the factorization carries the reason, while the analysis inside it is marked
    // incomplete.
    EXPECT_EQ(factored.symbolicFactorization.statusCode, NorvStatusIncomplete);
    // Nothing was cleaned up by hand, so a failed call has to release its own memory.
    EXPECT_EQ(watch.liveBlocks(), 0);
  }

  Sparse<T> zeroColumn(kDense);
  // The first three values are column 0. Its places remain in the pattern, so the analysis
  // succeeds and the zeros come to light in the numeric step.
  std::fill_n(zeroColumn.values.begin(), 3, T(0));
  auto factored = NorvFactor(kQR, zeroColumn.matrix(), options, {});
  EXPECT_EQ(factored.statusCode, NorvStatusSingular);
  // A numeric failure leaves the analysis usable, so good values in the same pattern repair the
  // factorization.
  NorvRefactor(Sparse<T>(kDense).matrix(), &factored);
  EXPECT_EQ(factored.statusCode, NorvStatusSuccess);
  NorvCleanup(factored);
  // Singularity is told by the status alone; nothing above may have called the error handler.
  EXPECT_TRUE(watch.takeMessages().empty());
}

TEST(QRRefusals, ComeThroughTheHandlerInOneStepOrTwo) {
  using T = std::complex<double>;
  const Watch watch;
  // Serves in two roles: as an ordering it gives both columns the same place, and as an ignore
  // list it names row 1 twice.
  int32_t repeated[] = {1, 1, -1};
  // The 3 rows and 2 columns take the indices 0 to 4, so 5 is the first one out of range.
  int32_t beyond[] = {5, -1};
  const struct {
    NorvMatrixKind kind;
    NorvOrderMethod method;
    int32_t* ordering;
    int32_t* ignored;
    NorvStatusCode status;
    const char* message;
  } cases[] = {{0, 5, nullptr, nullptr, -3, "orderMethod (5) is not supported"},
               {0, 1, repeated, nullptr, -4, "not a permutation"},
               {0, 0, nullptr, repeated, -4, "repeated or out of range"},
               {0, 0, nullptr, beyond, -4, "repeated or out of range"},
               {4, 0, nullptr, nullptr, -4, "not a valid NorvMatrixKind"},
               {NorvKindTriangular, 0, nullptr, nullptr, -4, "not square"}};
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.message);
    Sparse<T> a(kDense, {.kind = refused.kind});
    NorvSymbolicFactorOptions options = watch.options();
    options.orderMethod = refused.method;
    options.ordering = refused.ordering;
    options.ignoreRowsAndColumns = refused.ignored;
    // The analysis alone must refuse. Taking its message empties the record, so the one-step call
    // below has to report the fault again by itself.
    EXPECT_EQ(NorvFactor(kQR, a.matrix().structure, options).statusCode, refused.status);
    EXPECT_PRED_FORMAT2(testing::IsSubstring, refused.message, watch.takeMessage());
    EXPECT_EQ(NorvFactor(kQR, a.matrix(), options, {}).statusCode, refused.status);
    EXPECT_PRED_FORMAT2(testing::IsSubstring, refused.message, watch.takeMessage());
  }
}

// For complex elements the plain transpose differs from the conjugate one, and just the latter is
// accepted. Each way in is tried: one step, the numeric step on a finished analysis, and
// refactoring.
TEST(QRRefusalsDeathTest, APlainComplexTransposeIsNeverFactored) {
  using T = std::complex<double>;
  const Watch watch;
  const std::string message =
      "QR factorization can only factor matrix or its conjugate transpose\n";
  const NorvSymbolicFactorOptions options = watch.options();
  Sparse<T> a(kDense);
  const NorvMatrix<T> transposed = NorvGetTranspose(a.matrix());
  NorvOpaqueFactorization<T> factored;
  // Calls the underscored entry point directly and reads the refusal from the factorization it
  // fills in.
  _NorvFactorQR_Complex_Double(&factored, kQR, &transposed, &options,
                               &DefaultNumericFactorOptions<T>);
  EXPECT_EQ(factored.statusCode, NorvStatusBadArgument);
  EXPECT_EQ(watch.takeMessage(), message);

  // The conjugate transpose has the same shape and structure, so its analysis would fit the plain
  // transpose and the refusal below must rest on the attributes.
  factored = NorvFactor(kQR, NorvGetConjugateTranspose(a.matrix()), options, {});
  EXPECT_EQ(NorvFactor(factored.symbolicFactorization, transposed).statusCode,
            NorvStatusBadArgument);
  EXPECT_EQ(watch.takeMessage(), message);
  // Here the message comes with a stop rather than a status. `factored` is still valid at this
  // point and is cleaned up below.
  EXPECT_STOPS(NorvRefactor(transposed, &factored), message);
  NorvCleanup(factored);
}

TEST(QRAllocation, EveryFailureIsCleanedUp) {
  Random random(1);
  const Triplets entries = FullRankTriplets<double>(12, 12, Range(12), Range(12), 2, random);
  // Row 0 and, as 12 rows come before the columns, column 0.
  int32_t ignored[] = {0, 12, -1};
  for (const NorvMatrixKind kind : {0, 1, 2, 3}) {
    Sparse<double> a(entries, {.kind = kind});
    // Repeats a place that the large diagonal entries already fill, so that duplicates have to be
    // merged as well.
    a.appendBlock(3, 3, {1});
    // The callback runs a whole life cycle, from analysis to cleanup, so that a refusal can strike
    // at each stage.
    RefuseEachAllocation([&](const Watch& watch) {
      NorvSymbolicFactorOptions options = watch.options();
      options.orderMethod = NorvOrderMethod(kind);  // Each kind tries another.
      options.ignoreRowsAndColumns = ignored;
      auto factored = NorvFactor(kind % 2 ? kAtA : kQR, a.matrix(), options, {});
      // Refactoring needs a complete factorization; after a failure the callback goes straight to
      // the cleanup, which must accept a failed handle too.
      if (factored.statusCode == NorvStatusSuccess) NorvRefactor(a.matrix(), &factored);
      NorvCleanup(factored);
      return factored.statusCode;
    });
  }
}

}  // namespace
}  // namespace norv::test
