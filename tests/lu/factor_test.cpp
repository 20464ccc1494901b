// What an LU factorization says about itself: statuses, messages, scale factors and sizes.

#include "lu/problems.h"

namespace norv::test {
namespace {

NORV_TYPED_SUITE(LUFactor);

TYPED_TEST(LUFactor, NumericalFailuresShowInTheStatusAlone) {
  // Nonsingular, but with zeros on the diagonal, so elimination without an exchange fails at the
  // first pivot.
  const Triplets exchange = FromRows({{0, 1}, {1, 0}});
  // The first step leaves 4 - 2 * 2 = 0 as the second pivot, exactly and in all precisions.
  const Triplets rankOne = FromRows({{1, 2}, {2, 4}});
  // The zero at (1, 1) is stored explicitly and is alone in its column. That is reported as
  // NorvStatusSingular, unlike a pivot that becomes zero during elimination.
  const Triplets zeroSingleton = {2, 2, {{0, 0, 1}, {1, 0, 1}, {1, 1, 0}}};
  // A zeroThreshold of 0 keeps the zero pivot from being replaced, so that the failure shows. NaN
  // must end in a failure too, whether it is there at the start or would be chosen as a pivot.
  const struct {
    NorvFactorizationType type;
    Triplets a;
    NorvNumericFactorOptions options;
    NorvStatusCode expected;
  } cases[] = {
      {81, exchange, {}, NorvStatusEliminationFailed},
      {81, rankOne, {}, NorvStatusEliminationFailed},
      {82, exchange, {}, NorvStatusSuccess},
      {82, rankOne, {.zeroThreshold = 0}, NorvStatusEliminationFailed},
      {83, rankOne, {.zeroThreshold = 0}, NorvStatusEliminationFailed},
      {83, FromRows({{1, 2}, {2, 1}}), {.pivotThreshold = 2}, NorvStatusEliminationFailed},
      {81, FromRows({{1, 1}, {1, NAN}}), {}, NorvStatusEliminationFailed},
      {82, FromRows({{1, 1}, {1, NAN}}), {}, NorvStatusEliminationFailed},
      {82, FromRows({{0, 1}, {NAN, 1}}), {}, NorvStatusEliminationFailed},
      {83, FromRows({{0, NAN}, {NAN, 0}}), {}, NorvStatusEliminationFailed},
      {83, FromRows({{NAN, NAN}, {1, NAN}}), {}, NorvStatusEliminationFailed},
      {81, zeroSingleton, {}, NorvStatusSingular},
      {83, zeroSingleton, {}, NorvStatusSingular},
  };
  for (const auto& c : cases) {
    // A new Watch for each case keeps the messages of one from being counted in another.
    const Watch watch;
    EXPECT_EQ(FactorInOrder<TypeParam>(c.type, c.a, watch, c.options).statusCode, c.expected)
        << &c - cases;
    EXPECT_TRUE(watch.takeMessages().empty());
  }
}

TYPED_TEST(LUFactor, NegligiblePivotsAreReplaced) {
  using T = TypeParam;
  const Watch watch;
  // Row and column 1 are zero, so the middle unknown is separate from the others. Those solve 2x +
  // z = 3 and 2x + 2z = 4, which gives x = z = 1.
  const Triplets a = FromRows({{2, 0, 1}, {0, 0, 0}, {2, 0, 2}});
  const Dense b = ToDense(FromRows({{3}, {1}, {4}}));
  // Type 82 puts this in place of the zero pivot, so the middle unknown becomes 1 / tiny.
  const double tiny = std::sqrt(kEpsilon<T>);
  EXPECT_LT(RelativeError(FactorInOrder<T>(82, a, watch).solve(b, 3),
                          ToDense(FromRows({{1}, {1 / tiny}, {1}}))),
            4 * kEpsilon<T>);

  // Type 83 gives 0 for the middle unknown instead. In the adjoint the others solve 2x + 2z = 3
  // and x + 2z = 4, hence -1 and 2.5.
  const Factored<T> lu = FactorInOrder<T>(83, a, watch);
  EXPECT_EQ(lu.solve(b, 3), ToDense(FromRows({{1}, {0}, {1}})));
  EXPECT_EQ(lu.viewed(View::kAdjoint).solve(b, 3), ToDense(FromRows({{-1}, {0}, {2.5}})));
}

TYPED_TEST(LUFactor, AThresholdOfZeroStillRefusesAZeroPivot) {
  const Watch watch;
  Random random(1);
  const Triplets a = FromRows({{0, 1}, {1, 0}});
  // Any candidate, even zero, is at least 0 times the largest entry of its column, so the
  // threshold alone would let the zero through and the division would fail.
  EXPECT_LT(FactorInOrder<TypeParam>(83, a, watch, {.pivotThreshold = 0}).errorOn(a, random), 1);
}

// In their natural order these are one diagonal block, in which the weak pivot lies on no cycle.
TYPED_TEST(LUFactor, WeakPivotsOfReducibleBlocksAreEliminated) {
  const Watch watch;
  Random random(1);
  // The weak pivot is 0.5, at (0, 0) in the first matrix and at (1, 1) in the second. Each has a 1
  // below it in its column, so it falls short of a threshold of 1.
  for (const Triplets& a :
       {Triplets{3, 3, {{0, 0, 0.5}, {1, 0, 1}, {1, 1, 1}, {0, 2, 1}, {2, 2, 1}}},
        Triplets{3, 3, {{0, 0, 2}, {2, 0, 1}, {1, 1, 0.5}, {2, 1, 1}, {0, 2, 1}, {2, 2, 2}}}}) {
    EXPECT_LT(FactorInOrder<TypeParam>(83, a, watch, {.pivotThreshold = 1}).errorOn(a, random), 4);
  }
}

TYPED_TEST(LUFactor, RefusalsAreReported) {
  using T = TypeParam;
  const Watch watch;
  // In blocks of two, the last diagonal block is {{1, 0}, {1, 0}}, which has no inverse. The
  // message counts in blocks, so it names (1, 1).
  const Triplets singularBlock = {4, 4, {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 2, 1}}};
  EXPECT_EQ(FactorInOrder<T>(83, singularBlock, watch, {}, 2).statusCode, NorvStatusIncomplete);
  EXPECT_EQ(watch.takeMessage(), "Diagonal block inversion failed at (1, 1)\n");

  Sparse<T> a(FromRows({{1}}));
  // The kind is changed after construction, so the values are those of a valid matrix and the kind
  // alone is refused.
  a.attributes.kind = NorvKindTriangular;
  EXPECT_EQ(Factored<T>(NorvFactor(83, a.matrix(), watch.options(), {})).statusCode,
            NorvStatusBadArgument);
  EXPECT_EQ(watch.takeMessage(), "LU factorization only supports matrices of kind NorvOrdinary.\n");
}

TYPED_TEST(LUFactor, ScaleFactorsAreReportedInTheCallersNumbering) {
  using T = TypeParam;
  using R = NorvReal<T>;
  const Watch watch;
  Random random(1);
  Sparse<T> a(Triplets{2, 2, {{0, 0, 1}, {0, 1, 100}, {1, 1, 1}}});
  std::vector<R> factors(4);
  const auto options = [&](NorvScalingMode mode) {
    // The sevens are a marker: whatever is still 7 afterwards was not written by the library.
    std::ranges::fill(factors, 7);
    return NorvNumericFactorOptions{.scalingMode = mode, .scaleFactors = factors.data()};
  };
  const auto expectFactors = [&](const std::vector<double>& expected) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(factors[i], expected[i], 8 * kEpsilon<T> * expected[i]);
  };
  // Rows come first, then columns. Each sweep divides by the square root of the largest entry: 100
  // gives 0.1 at once for row 0 and column 1, while row 1 and column 0 go from 1 to 10^0.5 to
  // 10^0.75 = 5.62. The entry 100 ends as 0.1 * 100 * 0.1 = 1.
  const std::vector<double> threeSweeps = {0.1, 5.62341325190349, 5.62341325190349, 0.1};

  Factored<T> scaled(
      NorvFactor(83, a.matrix(), watch.options(), options(NorvScalingModeEquilibrate)));
  expectFactors(threeSweeps);
  // The default mode repeats what the factorization last used, here equilibration, and fills in
  // the factors again.
  NorvRefactor<T>(a.matrix(), &scaled, options(NorvScalingModeDefault));
  expectFactors(threeSweeps);
  NorvRefactor<T>(a.matrix(), &scaled, options(NorvScalingModeUser));
  // After a refactorization with the user's factors the default means those, so they are read and
  // the sevens survive.
  NorvRefactor<T>(a.matrix(), &scaled, {.scaleFactors = factors.data()});
  expectFactors({7, 7, 7, 7});

  Factored<T> unscaled(NorvFactor(83, a.matrix(), watch.options(), {}));
  // This factorization was made without scaling, and a later request does not introduce it: the
  // factors are reported as ones.
  NorvRefactor<T>(a.matrix(), &unscaled, options(NorvScalingModeEquilibrate));
  expectFactors({1, 1, 1, 1});
  EXPECT_LT(unscaled.errorOn(Meaning(a.matrix()), random), 4);
  EXPECT_EQ(unscaled.solveWorkspacePerRightHandSide, 3 * 2 * sizeof(T) + 24);
}

// Values that need no delay, then the same pattern with values that need many.
template <typename T>
std::pair<Sparse<T>, Sparse<T>> EasyThenHard(int n, Random& random) {
  const std::vector<int32_t> far = random.permutation(n);
  Triplets pattern = RandomPattern(n, random);
  // The zeros only reserve the positions that the hard values need. Both matrices thus have one
  // pattern, without which refactoring one as the other would not be possible.
  for (int j = 0; j < n; ++j) pattern.add(far[j], j, 0);
  // A braced list is evaluated from left to right, so the draws from random have a fixed order.
  return {Sparse<T>(DominatedBy<T>(ShuffledRuns(n, 1, random), pattern, random)),
          Sparse<T>(DominatedBy<T>(far, pattern, random))};
}

TYPED_TEST(LUFactor, FrontsGrowAndShrinkBetweenRefactorizations) {
  using T = TypeParam;
  const Watch watch;
  Random random(5);
  auto [easy, hard] = EasyThenHard<T>(400, random);
  Factored<T> lu(NorvFactor(83, easy.matrix(), watch.options(), {.pivotThreshold = 0.5}));
  // This is the count with the easy values, before any delayed pivot needs memory of its own.
  const int blocksWithoutDelays = watch.liveBlocks();
  // Going hard, easy, hard makes the fronts grow, shrink and grow again within one factorization.
  for (Sparse<T>* a : {&hard, &easy, &hard}) {
    NorvRefactor<T>(a->matrix(), &lu);
    EXPECT_GT(watch.liveBlocks(), blocksWithoutDelays);
    EXPECT_LT(lu.errorOn(Meaning(a->matrix()), random), 100);
  }
}

// Delaying them all would take cubic time and memory.
TEST(LUMemory, FrontsDoNotGrowForCandidatesThatAreNaN) {
  const Watch watch;
  const auto blocksLeft = [&](double value, NorvStatusCode expected) {
    Triplets chain = {200, 200};
    for (int j = 0; j < chain.columns; ++j) {
      // The diagonal holds twice the value and the next row, cyclically, the value itself. With 1
      // each pivot is acceptable where it stands; with NaN none is.
      for (const int i : {j, (j + 1) % chain.rows}) chain.add(i, j, value * (1 + (i == j)));
    }
    const Factored<double> lu = FactorInOrder<double>(83, chain, watch);
    EXPECT_EQ(lu.statusCode, expected);
    // The blocks are counted while lu is still alive, so they include those of the factorization.
    return watch.liveBlocks();
  };
  EXPECT_EQ(blocksLeft(NAN, NorvStatusEliminationFailed), blocksLeft(1, NorvStatusSuccess));
}

// Each candidate fails against its entry in the last row, and is passed on, front by front, to the
// root. A front keeps only what it eliminated, so the memory is that of a dense factorization, not
// the cube of the order.
TEST(LUMemory, DelayedCandidatesAreStoredOnce) {
  const Watch watch;
  const int n = 300;
  Triplets arrow = {n, n};
  for (int j = 0; j < n; ++j) {
    for (const int i : {j - 1, j + 1}) {
      // The last row is skipped here, since it gets its own entries of 3 below.
      if (0 <= i && i < n - 1) arrow.add(i, j, 0.3);
    }
    arrow.add(j, j, j < n - 1 ? 1 : 10);
    // With a threshold of 1, the diagonal 1 is refused against this 3.
    if (j < n - 1) arrow.add(n - 1, j, 3);
  }
  NorvSymbolicFactorOptions options = watch.options();
  options.orderMethod = NorvOrderMethodUser;
  Sparse<double> a(arrow);
  const NorvOpaqueSymbolicFactorization symbolic = NorvFactor(83, a.matrix().structure, options);
  // This is what the symbolic factorization promises for the case without delays, on top of what
  // is in use already.
  const size_t stated =
      watch.liveBytes() + symbolic.factorBytesDouble + symbolic.workspaceBytesDouble;
  const Factored<double> lu(NorvFactor(symbolic, a.matrix(), {.pivotThreshold = 1}));
  // The numeric factorization is used below, so it has to keep what it needs of the symbolic one.
  NorvCleanup(symbolic);
  ASSERT_EQ(lu.statusCode, NorvStatusSuccess);
  Random random(1);
  EXPECT_LT(lu.errorOn(arrow, random), 10);
  // The allowance is 4 * 8 * 300 * 300, about 2.9 MB. Storage growing with the cube of the order
  // would come to some 8 * 300^3, or 216 MB.
  EXPECT_LT(watch.peakBytes(), stated + 4 * sizeof(double) * n * n);
}

TEST(LUMemory, EveryAllocationMayFail) {
  Random random(5);
  // The matrices are made once, outside the callback, so that each attempt factors the same
  // values.
  auto matrices = EasyThenHard<double>(80, random);
  RefuseEachAllocation([&](const Watch& watch) {
    Factored<double> lu(
        NorvFactor(83, matrices.first.matrix(), watch.options(), {.pivotThreshold = 1}));
    // The hard values make the refactorization allocate as well, so refusals are tried there too.
    // It runs only on a factorization that succeeded.
    if (lu.statusCode == NorvStatusSuccess) NorvRefactor<double>(matrices.second.matrix(), &lu);
    EXPECT_EQ(lu.statusCode, watch.hasRefused() ? NorvStatusIncomplete : NorvStatusSuccess);
    // The bool compares as 0 or 1: a refusal is reported exactly once, and success in silence.
    EXPECT_EQ(watch.takeMessages().size(), watch.hasRefused());
    return lu.statusCode;
  });
}

}  // namespace
}  // namespace norv::test
