// An update is judged by the residual of the next solve, and by what it does without reading.

#include "update/changing_matrix.h"

namespace norv::test {
namespace {

// Tests how an LU factorization is brought up to date after some entries of its matrix change. The
// Update helpers pass the changed positions and the new matrix, and return the status that the
// factorization then holds. Most tests go on to solve with it and bound the backward error against
// the changed matrix. Others check that failures persist until NorvRefactor, that bad arguments
// are refused, and that refused allocations are reported.
NORV_TYPED_SUITE(UpdateFactor);

constexpr int kSeeds = 60;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

template <typename T>
NorvStatusCode Update(NorvOpaqueFactorization<T>& lu, const std::vector<int>& pairs,
                      NorvMatrix<T> a) {
  // The pairs lie flat as row, column, row, column, so {n - 1, 0, 0, n - 1} counts as two and an
  // empty vector as none.
  NorvUpdateFactor(0, &lu, int(pairs.size() / 2), pairs.data(), a);
  return lu.statusCode;
}

template <typename T>
NorvStatusCode Update(NorvOpaqueFactorization<T>& lu, const std::vector<int>& pairs,
                      const Triplets& a) {
  // The temporary matrix lives only until the call returns.
  return Update(lu, pairs, Sparse<T>(a).matrix());
}

// The matrix with its entry (i, j) replaced.
Triplets With(Triplets a, int i, int j, Number value) {
  // Only entries already in the pattern can be replaced; for any other position the result equals
  // the input.
  for (auto& entry : a.entries) {
    if (entry.row == i && entry.column == j) entry.value = value;
  }
  return a;
}

// Tridiagonal, with a full last row and column: a chain of supernodes that all hold those two.
Triplets Arrow(int n) {
  Triplets a = {n, n};
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      // For n = 6, row 1 has entries in columns 0, 1, 2 and 5, so (1, 3) lies outside the pattern,
      // which a test below relies on.
      if (std::abs(i - j) <= 1 || std::max(i, j) == n - 1)
        a.add(i, j, i == j ? 4 : i < j ? 1 : -0.5);
    }
  }
  return a;
}

TYPED_TEST(UpdateFactor, SequencesOfUpdatesAndRefactorsKeepSolvesAccurate) {
  using T = TypeParam;
  for (int seed = 0; seed < kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    const Watch watch;
    Random random(seed);
    // Remainders 2, 3 and 4 all pick the third type, which thus gets three fifths of the seeds.
    const NorvFactorizationType type = kLUTypes[std::min(seed % 5, 2)];
    const bool transposed = random.chance(0.3);
    ChangingMatrix<T> problem(type, transposed, watch, random);
    // A transposed problem moves between views 1 and 2 from round to round, and any other stays
    // with view 0. The error has to be measured with the view passed last.
    const auto nextView = [&] { return kViews[transposed ? random.integer(1, 2) : 0]; };
    Factored<T> lu(NorvFactor(type, Viewed(problem.stored().matrix(), nextView()),
                              problem.symbolicOptions, problem.numericOptions));

    for (int round = 0; round < 10; ++round) {
      // The pairs name entries as stored, whichever view is passed with them. The matrix must be
      // stored after the change, or it would still hold the old values.
      const std::vector<int> pairs = problem.change();
      const View view = nextView();
      Sparse<T> a = problem.stored();
      if (random.chance(0.15)) {
        NorvRefactor<T>(Viewed(a.matrix(), view), &lu);
      } else {
        Update<T>(lu, pairs, Viewed(a.matrix(), view));
      }
      ASSERT_EQ(lu.statusCode, NorvStatusSuccess) << round << watch.takeMessage();
      ASSERT_LT(problem.errorOf(lu, view), 100) << round;
    }
  }
}

// The pivot blocks of the first quarter are NaN in the matrix that the update is given.
TYPED_TEST(UpdateFactor, SupernodesThatKeepTheirPivotsAreNotFactoredAgain) {
  using T = TypeParam;
  const int n = 400;
  const Watch watch;
  Random random(1);
  for (const NorvFactorizationType type : kLUTypes) {
    Triplets a = Arrow(n);
    Factored<T> lu = FactorInOrder<T>(type, a, watch);
    for (const auto& [i, j] :
         {std::pair{n / 2, n / 2}, {n / 2, n / 2 - 1}, {n - 1, 0}, {0, n - 1}}) {
      // Changes pile up in a, as they do in the factorization, while given is a fresh copy that
      // takes the NaNs. Those never enter a, so the error is measured against proper numbers.
      Triplets given = a = With(a, i, j, 3);
      // With n = 400 this spoils pivots 0 to 99. The changes at (399, 0) and (0, 399) share a
      // column and a row with pivot 0 yet must be taken in without reading it. A NaN that reached
      // the solution would fail the comparison below.
      for (int k = 0; k < n / 4; ++k) given = With(given, k, k, kNaN);
      ASSERT_EQ(Update<T>(lu, {i, j}, given), NorvStatusSuccess);
      EXPECT_LT(lu.errorOn(a, random), 10) << int(type) << ": " << i << ", " << j;
    }
  }
}

TYPED_TEST(UpdateFactor, PivotsThatNoLongerServeAreChosenAgain) {
  using T = TypeParam;
  const int n = 200;
  const Watch watch;
  Random random(1);
  // Sets the whole first row and column to the pivot, not just the diagonal, so at first no entry
  // in column 0 is larger than it.
  const auto withFirstPivot = [&](double pivot) {
    Triplets a = Arrow(n);
    for (auto& entry : a.entries) {
      if (entry.row == 0 || entry.column == 0) entry.value = pivot;
    }
    return a;
  };
  // A tiny pivot that was the best of its column, and one that dropped out of a singular matrix.
  for (const double pivot : {std::pow(kEpsilon<T>, 0.9), 0.0}) {
    Factored<T> lu = FactorInOrder<T>(NorvFactorizationLUAuto, withFirstPivot(pivot), watch);
    // Entry (0, 0) is not among the changes, but 0.7 now stands below it in its column, so keeping
    // the old pivot would ruin the accuracy.
    const Triplets a = With(With(withFirstPivot(pivot), n - 1, 0, 0.7), 0, n - 1, 1.3);
    ASSERT_EQ(Update<T>(lu, {n - 1, 0, 0, n - 1}, a), NorvStatusSuccess);
    EXPECT_LT(lu.errorOn(a, random), 100) << pivot;
  }
}

TYPED_TEST(UpdateFactor, FailsAsARefactorDoesAndStaysFailedUntilOne) {
  using T = TypeParam;
  struct Case {
    NorvFactorizationType type;
    Triplets a;
    int side;
    double first;  // The new entry (0, 0).
    NorvStatusCode status;
    std::vector<std::string> messages = {};
  };
  // A zero at (0, 0) stops elimination without pivoting, though the matrix is regular. In the last
  // case side 2 makes the matrix a single block, whose first column becomes zero, so its inversion
  // fails.
  const Case cases[] = {
      {NorvFactorizationLUNoPivoting, FromRows({{4, 1}, {1, 4}}), 1, 0,
       NorvStatusEliminationFailed},
      {NorvFactorizationLUAuto, FromRows({{4, 1}, {1, 4}}), 1, kNaN, NorvStatusEliminationFailed},
      {NorvFactorizationLUAuto, FromRows({{4}}), 1, 0, NorvStatusSingular},
      {NorvFactorizationLUAuto,
       FromRows({{4, 1}, {0, 4}}),
       2,
       0,
       NorvStatusIncomplete,
       {"Diagonal block inversion failed at (0, 0)\n"}}};
  const Watch watch;
  Random random(1);
  for (const Case& c : cases) {
    Sparse<T> good(c.a, {}, c.side);
    Factored<T> lu(
        NorvFactor(c.type, good.matrix(), watch.options(), DefaultNumericFactorOptions<T>));
    Factored<T> sibling = lu.viewed(View::kPlain);
    EXPECT_EQ(Update<T>(lu, {0, 0}, Sparse<T>(With(c.a, 0, 0, c.first), {}, c.side).matrix()),
              c.status);
    EXPECT_EQ(watch.takeMessages(), c.messages);

    // Good values do not repair a failed factorization, whether the update names no entry or the
    // very one that broke it.
    EXPECT_EQ(Update<T>(lu, {}, good.matrix()), c.status);
    EXPECT_EQ(Update<T>(lu, {0, 0}, good.matrix()), c.status);
    // The sibling was made before the failure and has a status of its own, which becomes
    // Incomplete whatever c.status is.
    EXPECT_EQ(Update<T>(sibling, {0, 0}, good.matrix()), NorvStatusIncomplete);
    NorvRefactor<T>(good.matrix(), &lu);
    EXPECT_EQ(Update<T>(lu, {}, good.matrix()), NorvStatusSuccess);
    EXPECT_LT(lu.errorOn(c.a, random), 10);
  }
}

TEST(UpdateFactorArguments, APairThatIsNoEntryChangesNothing) {
  const Watch watch;
  Random random(1);
  const Triplets a = Arrow(6);
  const Factored<double> lu = FactorInOrder<double>(NorvFactorizationLUAuto, a, watch);
  const std::tuple<int, int, const char*> cases[] = {
      {-1, 0, "Changed entry (-1, 0) lies outside the matrix.\n"},
      {0, 6, "Changed entry (0, 6) lies outside the matrix.\n"},
      {1, 3, "Changed entry (1, 3) lies outside the pattern of the matrix.\n"}};
  for (const auto& [i, j, message] : cases) {
    Factored<double> sibling = lu.viewed(View::kPlain);
    // The valid pair (0, 0) comes first with a new value of 9, which must not be applied before
    // the bad pair is found. The refusal marks only the sibling, so lu can still solve the old
    // system.
    EXPECT_EQ(Update<double>(sibling, {0, 0, i, j}, With(a, 0, 0, 9)), NorvStatusBadArgument);
    EXPECT_EQ(watch.takeMessage(), message);
    EXPECT_LT(lu.errorOn(a, random), 10);
  }
}

TEST(UpdateFactorArguments, AnotherMatrixOrFamilyStopsTheProcess) {
  Sparse<double> a(Arrow(4));
  Factored<double> lu(NorvFactor(NorvFactorizationLUAuto, a.matrix()));
  // The mismatch must stop the process even if the factorization has already failed. The pattern
  // of Arrow(4) is symmetric, so the transposition has to give it away.
  for (const NorvStatusCode status : {NorvStatusEliminationFailed, NorvStatusSuccess}) {
    lu.statusCode = status;
    EXPECT_STOPS(Update<double>(lu, {}, Viewed(a.matrix(), View::kTranspose)),
                 "Update does not match that used for symbolic factorization stored in "
                 "Factorization->symbolicFactorization.\n");
  }
  Factored<double> qr(NorvFactor(NorvFactorizationHouseholderQR, a.matrix()));
  EXPECT_STOPS(Update<double>(qr, {}, a.matrix()),
               "NorvUpdate is only supported on LU factorizations\n");
}

TEST(UpdateFactorMemory, EveryFailedAllocationIsReportedAndCanBeRefactored) {
  // A row and a column to refresh, and a pivot whose delay makes a block grow.
  const int n = 100;
  const Triplets changed = With(With(With(Arrow(n), n - 1, 0, 2), 0, n - 1, 2), n - 1, n / 2, 1e4);
  int refusals = 0;
  // Each pass lets one more allocation succeed before the refusal, and the loop ends with the
  // first pass in which none is refused.
  for (bool refused = true; refused; refusals += refused) {
    const Watch watch;
    Random random(1);
    Factored<double> lu = FactorInOrder<double>(NorvFactorizationLUAuto, Arrow(n), watch);
    const int blocksBefore = watch.liveBlocks();
    watch.refuseAfter(refusals);
    Update<double>(lu, {n - 1, 0, 0, n - 1, n - 1, n / 2}, changed);
    refused = watch.hasRefused();
    EXPECT_EQ(lu.statusCode, refused ? NorvStatusIncomplete : NorvStatusSuccess);
    // The flag converts to 0 or 1, so a refusal must give exactly one message.
    EXPECT_EQ(watch.takeMessages().size(), refused);
    if (!refused) {
      EXPECT_GT(watch.liveBlocks(), blocksBefore);
    } else if (refusals % 2) {
      // Odd passes recover by refactoring; even ones leave the incomplete factorization to be
      // destroyed as it is.
      NorvRefactor(Sparse<double>(changed).matrix(), &lu);
      EXPECT_LT(lu.errorOn(changed, random), 100);
    }
  }
}

}  // namespace
}  // namespace norv::test
