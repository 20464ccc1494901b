// Cholesky and LDL^H from end to end, on problems small enough for one thread.

#include "support/callbacks.h"
#include "symmetric/problems.h"

#include <norv/norv.h>

#include <algorithm>

namespace norv::test {
namespace {

// Takes seeded Hermitian matrices through symbolic factorization, numeric factorization,
// refactoring and solving, and judges the factor by the backward error of its solves rather than
// by its entries. The reference is a list of triplets read from the same matrix that the library
// is given, so storage tricks must not change the answer. A Watch supplies the options and records
// allocations and messages, which lets the tests check memory use and silence as well as accuracy.
// A refactoring needs the pattern that was first factored, so the matrices of such a test share
// one graph.
NORV_TYPED_SUITE(SymmetricFactor);

// Stores the same matrix less tidily: with a block split into two copies, NaN wherever the other
// triangle may be stored, and rows in any order.
template <typename T>
void Disarrange(Sparse<T>& a, Random& random) {
  const int side = a.blockSize;
  const bool lower = a.attributes.lowerTriangle;
  for (int c = 0; c < a.columnCount; ++c) {
    for (int64_t k = a.pointers[c]; k < a.pointers[c + 1]; ++k) {
      // Values within a block are stored by columns, so e % side is the row and e / side the
      // column. With side 2 and the lower triangle, e = 2 is row 0, column 1 and becomes NaN. With
      // side 1 nothing matches.
      for (int e = 0; a.rows[k] == c && e < side * side; ++e) {
        if (lower ? e % side < e / side : e % side > e / side) a.values[k * side * side + e] = NAN;
      }
    }
    // The range is never empty, because RandomHermitian stores a value on every diagonal entry and
    // so each block column holds at least its diagonal block.
    const int k = random.integer(int(a.pointers[c]), int(a.pointers[c + 1]) - 1);
    std::vector<T> half;
    // The division also halves the stored block, so it and the appended copy add up to the old
    // value. The test thus depends on duplicate blocks being summed.
    for (int e = 0; e < side * side; ++e) half.push_back(a.values[k * side * side + e] /= 2);
    a.appendBlock(a.rows[k], c, half);
    // This is the neighbour of the diagonal on the side that must be ignored. The first column of
    // a lower triangle and the last of an upper one have none.
    const int otherRow = lower ? c - 1 : c + 1;
    if (0 <= otherRow && otherRow < a.rowCount)
      a.appendBlock(otherRow, c, std::vector<T>(side * side, NAN));
  }
  a.shuffleColumns(random);
}

// A solve leaves ignored rows alone, as if the matrix had those of the identity.
Triplets WithIdentityAt(Triplets a, const std::vector<int32_t>& ignored) {
  // Ignoring row 1 of a 3 x 3 matrix keeps the entries among rows and columns 0 and 2 and then
  // adds a 1 at (1, 1), which makes x[1] equal b[1]. The list must not yet carry its closing -1,
  // which would be added as an entry too.
  std::erase_if(a.entries, [&](auto& e) {
    return std::ranges::count(ignored, e.row) || std::ranges::count(ignored, e.column);
  });
  for (const int i : ignored) a.add(i, i, 1);
  return a;
}

// The library states sizes for real scalars in both precisions, and complex scalars take twice as
// much. Stated sizes of 1000 and 2000 bytes become 4000 for complex double.
template <typename T>
uint64_t StatedBytes(uint64_t singleBytes, uint64_t doubleBytes) {
  return (sizeof(NorvReal<T>) == 8 ? doubleBytes : singleBytes) * (NorvIsComplex<T> ? 2 : 1);
}

TYPED_TEST(SymmetricFactor, SolvesRandomProblemsUnderEveryOptionInTheStatedMemory) {
  using T = TypeParam;
  int runsWithDelays = 0;
  for (int seed = 0; seed < 240; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    const NorvFactorizationType type = kSymmetricTypes[seed % 4];
    const int blockSize = random.chance(0.5) ? 1 : random.integer(2, 7);
    // Dividing first keeps n at 150 or below: blocks of 7 allow at most 21 of them, hence n = 147.
    const int blocks = random.integer(1, 150 / blockSize);
    const int n = blocks * blockSize;
    const Graph graph = RandomGraph(n, random.real(0, 3), random);
    // A remainder of 7 modulo 8 implies 3 modulo 4, so the hardest spectrum goes to threshold
    // pivoting alone, in half of its 60 runs.
    const Spectrum spectrum = seed % 8 == 7 ? Spectrum::kMostlyDelaying : SpectrumFor(type);
    Sparse<T> a = StoreTriangle<T>(RandomHermitian<T>(graph, spectrum, random), random.chance(0.5),
                                   blockSize);
    if (random.chance(0.5)) Disarrange(a, random);
    const NorvMatrix<T> matrix = Viewed(a.matrix(), kViews[random.integer(0, 2)]);

    const Watch watch;
    const ThreadCount threads(random.chance(0.5) ? 1 : 8);
    NorvSymbolicFactorOptions symbolicOptions = watch.options();
    if (random.chance(0.3)) symbolicOptions.flags = NorvFlagNoAmalgamation;
    symbolicOptions.orderMethod = random.integer(NorvOrderMethodDefault, NorvOrderMethodMETIS);
    // The ordering permutes blocks, whereas the ignored list below names scalar rows, so the two
    // have different lengths when blocks are larger than 1.
    std::vector<int32_t> ordering = random.permutation(blocks);
    symbolicOptions.ordering = ordering.data();
    std::vector<int32_t> ignored = random.permutation(n);
    // Cutting a permutation short gives distinct rows, anywhere from none to all of them.
    ignored.resize(random.chance(0.3) ? random.integer(0, n) : 0);
    const Triplets meaning = WithIdentityAt(Meaning(matrix), ignored);
    // The -1 ends the list for the library. It is added after the reference matrix has been built
    // from the bare list, and a size above 1 then means that at least one row is ignored.
    ignored.push_back(-1);
    if (ignored.size() > 1) symbolicOptions.ignoreRowsAndColumns = ignored.data();

    NorvNumericFactorOptions options = DefaultNumericFactorOptions<T>;
    options.scalingMode = random.integer(NorvScalingModeDefault, NorvScalingModeEquilibrate);
    std::vector<NorvReal<T>> scale(n);
    for (auto& factor : scale) factor = random.real(0.5, 2);
    if (random.chance(0.7)) options.scaleFactors = scale.data();

    const auto symbolic = NorvFactor(type, matrix.structure, symbolicOptions);
    ASSERT_EQ(symbolic.statusCode, NorvStatusSuccess);
    // Both buffers have exactly the stated sizes, so an understated size cannot be hidden by spare
    // room.
    Buffer storage(StatedBytes<T>(symbolic.factorBytesSingle, symbolic.factorBytesDouble));
    Buffer workspace(StatedBytes<T>(symbolic.workspaceBytesSingle, symbolic.workspaceBytesDouble));
    // The count is taken after the symbolic step, so any increase belongs to the numeric
    // factorization, which has been handed all its memory.
    const int allocations = watch.allocationCount();
    auto factored = NorvFactor(symbolic, matrix, options, storage.data(), workspace.data());
    if (watch.allocationCount() > allocations) {
      EXPECT_EQ(type, NorvFactorizationLDLTTPP) << "only delayed pivots may allocate";
      ++runsWithDelays;
    }
    // A failed factorization counts as an infinite error, so this line checks the status too.
    EXPECT_LE(SolveError(factored, meaning), ToleranceFor<T>(type));
    NorvCleanup(factored);
    NorvCleanup(symbolic);
  }
  // Without enough runs that really allocate for delayed pivots, the check above would prove
  // little.
  EXPECT_GE(runsWithDelays, 10);
}

// With delays, each run finds blocks that an earlier one grew too little, too much or needlessly.
TYPED_TEST(SymmetricFactor, RefactorsLeaveNoTraceOfEarlierValues) {
  using T = TypeParam;
  Random random(1);
  const Graph graph = RandomGraph(300, 1.5, random);
  for (const NorvFactorizationType type : kSymmetricTypes) {
    const Watch watch;
    const bool delays = type == NorvFactorizationLDLTTPP;
    Sparse<T> first = StoreTriangle<T>(RandomHermitian<T>(graph, SpectrumFor(type), random));
    auto factored =
        NorvFactor(type, first.matrix(), watch.options(), DefaultNumericFactorOptions<T>);
    // Threshold pivoting goes through six refactorings, from mostly delaying to delaying and back,
    // and the other types through three. The definite matrix must stay last, because the inertia
    // check after the loop relies on it.
    std::vector<Spectrum> spectra = {SpectrumFor(type), SpectrumFor(type), Spectrum::kDefinite};
    if (delays)
      spectra.insert(spectra.begin(),
                     {Spectrum::kMostlyDelaying, Spectrum::kDelaying, Spectrum::kMostlyDelaying});
    for (const Spectrum spectrum : spectra) {
      // Values are new but the graph is not, so the stored pattern equals that of the first
      // matrix.
      Sparse<T> a = StoreTriangle<T>(RandomHermitian<T>(graph, spectrum, random));
      NorvRefactor(a.matrix(), &factored);
      EXPECT_LE(SolveError(factored, Meaning(a.matrix())), ToleranceFor<T>(type));
    }
    // The last matrix was definite, so all 300 eigenvalues are positive. A pivot left from an
    // earlier indefinite matrix would show up in the other two counts.
    if (type == NorvFactorizationLDLTTPP) {
      int positive = 0, zero = 0, negative = 0;
      NorvGetInertia(factored, &positive, &zero, &negative);
      EXPECT_EQ(std::tuple(positive, zero, negative), std::tuple(graph.order, 0, 0));
    }
    NorvCleanup(factored);
  }
}

TYPED_TEST(SymmetricFactor, FailsSilentlyAtABadPivotAndRecoversByRefactoring) {
  using T = TypeParam;
  const auto twoByTwo = [](double a11, double a21, double a22) {
    return StoreTriangle<T>({2, 2, {{0, 0, a11}, {1, 0, a21}, {1, 1, a22}}});
  };
  // Eliminating the first column of (1, 2, 1) leaves 1 - 4 = -3, which has no real square root,
  // and (1, 1, 1) leaves 1 - 1 = 0, which is no pivot for Cholesky or for LDL^H without pivoting.
  std::pair<NorvFactorizationType, Sparse<T>> cases[] = {
      {NorvFactorizationLLT, twoByTwo(1, 2, 1)},
      {NorvFactorizationLLT, twoByTwo(1, 1, 1)},
      {NorvFactorizationLLT, twoByTwo(1, NAN, 1)},
      {NorvFactorizationLDLTNoPivoting, twoByTwo(1, 1, 1)},
      {NorvFactorizationLDLTTPP, twoByTwo(NAN, 1, NAN)}};  // The root is left with both columns.
  for (auto& [type, bad] : cases) {
    const Watch watch;
    auto factored = NorvFactor(type, bad.matrix(), watch.options(), DefaultNumericFactorOptions<T>);
    EXPECT_EQ(factored.statusCode, NorvStatusEliminationFailed) << int(type);
    // The failure shows in the status code alone, although the options could have carried a
    // message.
    EXPECT_TRUE(watch.takeMessages().empty());
    // The eigenvalues are 3 and 1, so each of the types can factor it, and its pattern is that of
    // the bad matrix.
    Sparse<T> good = twoByTwo(2, 1, 2);
    NorvRefactor(good.matrix(), &factored);
    EXPECT_LE(SolveError(factored, Meaning(good.matrix())), ToleranceFor<T>(type));
    NorvCleanup(factored);
  }
}

TEST(SymmetricScaling, ReportsTheFactorsInUse) {
  using Factors = std::vector<double>;
  // Equilibration gives 1 / sqrt(4) = 0.5 and 1 / sqrt(16) = 0.25. The off-diagonal 1 then becomes
  // 0.125, so the diagonal stays the largest in both rows.
  const Factors given = {3, 5}, ones = {1, 1}, equilibrated = {0.5, 0.25};
  constexpr NorvScalingMode kDefault = NorvScalingModeDefault, kUser = NorvScalingModeUser,
                            kEquilibrate = NorvScalingModeEquilibrate;
  // The array of factors is both input and output: {3, 5} goes in, and what comes back is what the
  // factorization used, with ones for no scaling.
  const struct {
    NorvFactorizationType type;
    NorvScalingMode firstMode;
    Factors afterFactor;
    NorvScalingMode secondMode;
    Factors afterRefactor;
  } cases[] = {
      {NorvFactorizationLLT, kDefault, ones, kEquilibrate, ones},  // No room for factors.
      {NorvFactorizationLLT, kDefault, ones, kUser, given},
      {NorvFactorizationLLT, kUser, given, kEquilibrate, equilibrated},
      {NorvFactorizationLLT, kEquilibrate, equilibrated, kDefault, equilibrated},
      {NorvFactorizationLDLTAuto, kDefault, equilibrated, kUser, given},
      {NorvFactorizationLDLTNoPivoting, kUser, given, kDefault, equilibrated},
  };
  Sparse<double> a = StoreTriangle<double>({2, 2, {{0, 0, 4}, {1, 0, 1}, {1, 1, 16}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    Factors factors = given;
    auto factored = NorvFactor(c.type, a.matrix(), DefaultSymbolicFactorOptions,
                               {.scalingMode = c.firstMode, .scaleFactors = factors.data()});
    EXPECT_EQ(factors, c.afterFactor);
    // The first call may have overwritten the array, and user scaling in the second would
    // otherwise start from those results.
    factors = given;
    NorvRefactor(
        a.matrix(), &factored,
        NorvNumericFactorOptions{.scalingMode = c.secondMode, .scaleFactors = factors.data()});
    EXPECT_EQ(factors, c.afterRefactor);
    EXPECT_LE(SolveError(factored, Meaning(a.matrix())), 4 * kEpsilon<double>);
    NorvCleanup(factored);
  }
}

TEST(SymmetricMemory, SurvivesTheRefusalOfEachAllocation) {
  Random random(2);
  const Graph graph = RandomGraph(150, 1.5, random);
  Sparse<double> a =
      StoreTriangle<double>(RandomHermitian<double>(graph, Spectrum::kMostlyDelaying, random));
  // Set when a refusal surfaces as a failed elimination, which shows that the refusals reached the
  // growth for delayed pivots and not just the first allocations.
  bool growthWasRefused = false;
  for (const bool oneShot : {true, false}) {
    RefuseEachAllocation([&](const Watch& watch) {
      NorvOpaqueFactorization<double> factored;
      if (oneShot) {
        factored = NorvFactor(NorvFactorizationLDLTTPP, a.matrix(), watch.options(), {});
      } else {
        const auto symbolic =
            NorvFactor(NorvFactorizationLDLTTPP, a.matrix().structure, watch.options());
        if (symbolic.statusCode != NorvStatusSuccess) return symbolic.statusCode;
        factored = NorvFactor(symbolic, a.matrix());
        // The numeric factorization must outlive the symbolic one, since the refactoring below
        // still uses it.
        NorvCleanup(symbolic);
      }
      // The refactoring may fail in its turn and change the status, so the status is examined
      // afterwards.
      if (factored.statusCode == NorvStatusSuccess) NorvRefactor(a.matrix(), &factored);
      growthWasRefused |= factored.statusCode == NorvStatusEliminationFailed;
      NorvCleanup(factored);
      return factored.statusCode;
    });
  }
  EXPECT_TRUE(growthWasRefused);
}

}  // namespace
}  // namespace norv::test
