// Indefinite and singular matrices from end to end: pivoting, scaling and inertia.

#include "support/callbacks.h"
#include "support/real_matrices.h"
#include "symmetric/problems.h"

#include <norv/norv.h>

#include <array>

namespace norv::test {
namespace {

// Factors matrices that are indefinite, singular, badly scaled or spoiled by NaN, and checks the
// solution, the inertia or the refusal that results. Singular systems get a right-hand side in the
// range of A and are judged by backward error, because their solution is not unique. Tests that
// need particular pivots factor in the given order and unscaled, so that a small matrix meets the
// kernel just as it is written. Inertia is asked for only after threshold pivoting, except where
// its refusal is the subject.
constexpr NorvFactorizationType kPivotingTypes[] = {NorvFactorizationLDLTBunchKaufman,
                                                    NorvFactorizationLDLTTPP};

using Signs = std::array<int, 3>;  // Positive, zero, negative.

// If the library refuses, the check on its return value fails the test and the signs stay as the
// library left them, starting from zeros.
template <typename T>
Signs InertiaOf(const NorvOpaqueFactorization<T>& factored) {
  Signs signs = {};
  EXPECT_EQ(NorvGetInertia(factored, &signs[0], &signs[1], &signs[2]), 0);
  return signs;
}

// With a right-hand side in the range of A, which may be singular.
template <typename T>
double ConsistentSolveError(const NorvOpaqueFactorization<T>& factored, const Triplets& a) {
  if (factored.statusCode != NorvStatusSuccess) return INFINITY;
  // Seeding by the number of rows gives equal right-hand sides for equal sizes, so the types are
  // compared on the same problem.
  Random random(a.rows);
  Panel<T> x(a * RandomDense<T>(a.rows, 1, random));
  // The solve overwrites x, so b has to be taken from it beforehand.
  const Dense b = x.value();
  NorvSolve(factored, x.matrix());
  return BackwardError(a, x.value(), b);
}

// In the order given, unscaled, and with supernodes exactly as the pattern makes them.
template <typename T>
NorvOpaqueFactorization<T> FactorAsGiven(NorvFactorizationType type, Sparse<T>& a) {
  NorvNumericFactorOptions options = DefaultNumericFactorOptions<T>;
  // User scaling without any factors supplied means no scaling, and user ordering without an
  // ordering keeps the columns as they come.
  options.scalingMode = NorvScalingModeUser;
  return NorvFactor(type, a.matrix(),
                    {.flags = NorvFlagNoAmalgamation, .orderMethod = NorvOrderMethodUser}, options);
}

// [H B^H; B 0] with H positive definite and B of full rank, followed by empty rows.
template <typename T>
Triplets SaddlePoint(Signs signs, Random& random) {
  // The same three numbers give the shape and the expected inertia. A definite H with constraints
  // of full rank has one positive eigenvalue per unknown and one negative per constraint, and an
  // empty row adds a zero. There can be no more constraints than unknowns.
  const auto [unknowns, empty, constraints] = signs;
  Triplets a = RandomHermitian<T>(RandomGraph(unknowns, 1.5, random), Spectrum::kDefinite, random);
  // The constraints take the rows straight after the unknowns, so the empty rows end up last
  // without any entry being added for them.
  a.rows = a.columns = unknowns + constraints + empty;
  for (int c = 0; c < constraints; ++c) {
    // Each constraint has a 2 in a column of its own, and one random entry that may fall on the
    // same place.
    a.add(unknowns + c, c, 2);
    a.add(unknowns + c, random.integer(0, unknowns - 1), random.element<T>());
  }
  return a;
}

NORV_TYPED_SUITE(Ldlt);

TYPED_TEST(Ldlt, SolvesSingularSaddlePointsAndCountsTheirEigenvalues) {
  using T = TypeParam;
  for (int seed = 0; seed < 24; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    // The first two seeds may reach 700 unknowns, and one of them runs with a single thread and
    // the other with eight.
    const int unknowns = random.integer(1, seed < 2 ? 700 : 100);
    const Signs signs = {unknowns, random.integer(0, 3), random.integer(0, unknowns)};
    Sparse<T> a = StoreTriangle<T>(SaddlePoint<T>(signs, random));
    const ThreadCount threads(seed % 2 ? 8 : 1);
    const auto factored = NorvFactor(NorvFactorizationLDLTAuto, a.matrix());
    EXPECT_LE(ConsistentSolveError(factored, Meaning(a.matrix())),
              ToleranceFor<T>(NorvFactorizationLDLTTPP));
    // Inertia is available for threshold pivoting alone, so this also shows which type the
    // automatic choice led to.
    EXPECT_EQ(InertiaOf(factored), signs);
    NorvCleanup(factored);
  }
}

TYPED_TEST(Ldlt, PivotsWithinSupernodesWhoseDiagonalIsZero) {
  using T = TypeParam;
  Random random(1);

  // A dominant diagonal, moved next to itself: every 2 x 2 diagonal block is [0 d; d 0].
  const Graph graph = RandomGraph(240, 3, random);
  Triplets paired = RandomHermitian<T>(graph, Spectrum::kDefinite, random);
  for (auto& entry : paired.entries) {
    // Flipping the lowest bit swaps 0 with 1 and 2 with 3, and the even order keeps each partner
    // in range. The entry at (4, 4) moves to (5, 4) and stays, while that at (5, 5) moves to (4,
    // 5) and is discarded with the upper triangle.
    if (entry.row == entry.column) entry = {entry.row ^ 1, entry.column, entry.value * 4.0};
  }
  Sparse<T> a = StoreTriangle<T>(paired, /*lower=*/true, /*blockSize=*/2);
  for (const NorvFactorizationType type : kPivotingTypes) {
    const auto factored = NorvFactor(type, a.matrix());
    EXPECT_LE(SolveError(factored, Meaning(a.matrix())), ToleranceFor<T>(type));
    NorvCleanup(factored);
  }
}

TYPED_TEST(Ldlt, PairsSurviveADeterminantBeyondTheFloatingPointRange) {
  using T = TypeParam;
  // The entries themselves are representable, but a product of two is about max^1.2. In single
  // precision that is roughly 1e23 for an entry and 1e46 for the product, against a limit near
  // 3e38.
  const double huge = std::pow(double{std::numeric_limits<NorvReal<T>>::max()}, 0.6);
  const auto twoByTwo = [&](double a11, double a21, double a22) {
    return StoreTriangle<T>({2, 2, {{0, 0, a11 * huge}, {1, 0, a21 * huge}, {1, 1, a22 * huge}}});
  };
  // The first two have a negative determinant and thus one eigenvalue of each sign. The last has
  // determinant 8 - 1 = 7 and a negative trace, so both are negative.
  std::pair<Sparse<T>, Signs> cases[] = {{twoByTwo(0, 1, 0), {1, 0, 1}},
                                         {twoByTwo(1e-6, 1, 1e-6), {1, 0, 1}},
                                         {twoByTwo(-4, 1, -2), {0, 0, 2}}};
  for (auto& [a, signs] : cases) {
    for (const NorvFactorizationType type : kPivotingTypes) {
      const auto factored = FactorAsGiven(type, a);
      EXPECT_LE(SolveError(factored, Meaning(a.matrix())), 4 * kEpsilon<T>);
      if (type == NorvFactorizationLDLTTPP) {
        EXPECT_EQ(InertiaOf(factored), signs);
      }
      NorvCleanup(factored);
    }
  }
}

TYPED_TEST(Ldlt, UnderflowLeavesTheSolutionFinite) {
  using T = TypeParam;
  // The helper takes over the factorization and releases it, so callers can pass a temporary.
  const auto expectSolved = [](const NorvOpaqueFactorization<T>& factored, Sparse<T>& a) {
    EXPECT_LE(ConsistentSolveError(factored, Meaning(a.matrix())), 4 * kEpsilon<T>);
    NorvCleanup(factored);
  };
  const double tiny = std::numeric_limits<NorvReal<T>>::min() / 4;  // Its reciprocal is infinite.
  // Dividing gives L the entry tiny / tiny = 1, whereas multiplying by the reciprocal would give
  // infinity.
  Sparse<T> tinyPivot = StoreTriangle<T>({2, 2, {{0, 0, tiny}, {1, 0, tiny}, {1, 1, 1}}});
  expectSolved(FactorAsGiven(NorvFactorizationLDLTNoPivoting, tinyPivot), tinyPivot);

  // Once the first row has been scaled, the second looks empty.
  Sparse<T> tinyRow = StoreTriangle<T>({2, 2, {{0, 0, 0x1p120}, {0, 1, tiny}}}, /*lower=*/false);
  // The first factor is 1 / sqrt(2^120) = 2^-60, and tiny times that lies below the smallest
  // subnormal number in either precision. The default scaling is needed here, so FactorAsGiven
  // would miss the case.
  expectSolved(NorvFactor(NorvFactorizationLDLTTPP, tinyRow.matrix()), tinyRow);
}

// The first scan finds only the zero column. An inner node would delay the rest; the root goes on.
TYPED_TEST(Ldlt, ARootGoesOnAfterDroppingAColumn) {
  using T = TypeParam;
  // The zeros are stored explicitly, which keeps both columns in one supernode.
  Sparse<T> a = StoreTriangle<T>({2, 2, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}});
  const auto factored = FactorAsGiven(NorvFactorizationLDLTTPP, a);
  EXPECT_EQ(InertiaOf(factored), (Signs{0, 2, 0}));
  Panel<T> x(Dense::Identity(2));
  NorvSolve(factored, x.matrix());
  // Both columns were dropped, and a dropped column gives exactly 0 in the solution, so no
  // tolerance is needed.
  EXPECT_EQ(x.value(), Dense(2, 2));
  NorvCleanup(factored);
}

TYPED_TEST(Ldlt, ANaNEntryNeverLeadsToAPlausibleSolution) {
  using T = TypeParam;
  for (int position = 0; position < 5; ++position) {
    // The two zeros in the last row are there to be replaced by NaN, as a position outside the
    // pattern could not hold one.
    Triplets entries = {3, 3, {{0, 0, 2}, {1, 1, 2}, {2, 0, 0}, {2, 1, 0}, {2, 2, 2}}};
    entries.entries[position].value = NAN;
    Sparse<T> a = StoreTriangle<T>(entries);
    for (const NorvFactorizationType type : kSymmetricTypes) {
      const auto factored = FactorAsGiven(type, a);
      // Failing is as good an answer as a solution that is plainly useless. What must not happen
      // is success with finite numbers.
      if (factored.statusCode == NorvStatusSuccess) {
        Panel<T> x(Dense::Identity(3));
        NorvSolve(factored, x.matrix());
        // NaN equals nothing, so the comparison relies on Norm reporting infinity for a solution
        // that contains NaN.
        EXPECT_EQ(Norm(x.value()), INFINITY) << "type " << int(type) << ", entry " << position;
      }
      NorvCleanup(factored);
    }
  }
}

// Rounding can leave such a diagonal behind. Only its real part may count, or 0 becomes a pivot.
TEST(ComplexLdlt, AnImaginaryDiagonalIsZero) {
  Sparse<Number> a = StoreTriangle<Number>({2, 2, {{0, 0, {0, 9}}, {1, 0, 1}, {1, 1, {0, 1}}}});
  for (const NorvFactorizationType type : kPivotingTypes) {
    const auto factored = FactorAsGiven(type, a);
    // The reference has zeros on the diagonal, so a factor that used 9i or i in any way would miss
    // it.
    EXPECT_LE(SolveError(factored, {2, 2, {{1, 0, 1}, {0, 1, 1}}}), kEpsilon<Number>);
    NorvCleanup(factored);
  }
  const auto unpivoted = FactorAsGiven(NorvFactorizationLDLTNoPivoting, a);
  // Without pivoting the first pivot is the real part of 9i, which is 0, and there is no way
  // around it.
  EXPECT_EQ(unpivoted.statusCode, NorvStatusEliminationFailed);
  NorvCleanup(unpivoted);
}

TYPED_TEST(Ldlt, EquilibratesByThreeSweepsWhateverTheStorage) {
  using T = TypeParam;
  // The complex value has modulus 100, so both kinds of scalar must give factors of 1 / sqrt(100)
  // = 0.1. Taking just the real part or the larger part would give something else.
  const Number large = NorvIsComplex<T> ? Number(60, 80) : 100;
  Triplets a = {6, 6, {{0, 0, 1}, {1, 1, 1}, {2, 2, 0x1p-80}, {3, 3, 0}, {4, 4, 1}}};
  a.entries.insert(a.entries.end(), {{1, 0, large}, {0, 1, std::conj(large)}});
  a.entries.insert(a.entries.end(), {{5, 4, 0x1p-8}, {4, 5, 0x1p-8}});
  // Row 5 starts with 2^-8 as its largest entry. The sweeps multiply its factor by 2^4, 2^2 and
  // 2^1 as the entry grows to 2^-4, 2^-2 and 2^-1, and a fourth would change it again. The zero
  // row keeps the factor 1.
  const double expected[] = {0.1, 0.1, 0x1p40, 1, 1, 0x1p7};  // The last is 2^(4 + 2 + 1).

  for (const int blockSize : {1, 2, 3}) {
    for (const bool lower : {true, false}) {
      Sparse<T> stored = StoreTriangle<T>(a, lower, blockSize);
      std::vector<NorvReal<T>> scale(6);
      NorvNumericFactorOptions options = DefaultNumericFactorOptions<T>;
      options.scaleFactors = scale.data();
      const auto factored = NorvFactor(NorvFactorizationLDLTTPP, stored.matrix(),
                                       DefaultSymbolicFactorOptions, options);
      for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(scale[i], expected[i]);
      // Rows 0 and 1 give one eigenvalue of each sign, as do rows 4 and 5. Row 2 adds a positive
      // one and row 3 the zero.
      EXPECT_EQ(InertiaOf(factored), (Signs{3, 1, 2})) << "the tiny entry is no zero once scaled";
      NorvCleanup(factored);
    }
  }
}

TEST(Inertia, IsRefusedWithoutACompleteThresholdFactorization) {
  const Watch watch;
  const auto refusal = [&](NorvFactorizationType type, double diagonal) {
    Sparse<double> a = StoreTriangle<double>({2, 2, {{0, 0, diagonal}, {1, 0, 1}, {1, 1, 2}}});
    const auto factored = NorvFactor(type, a.matrix(), watch.options(), {});
    // The same variable serves for all three results, so a write to any of them would show.
    int untouched = 7;
    EXPECT_EQ(NorvGetInertia(factored, &untouched, &untouched, &untouched), -1);
    EXPECT_EQ(untouched, 7);
    NorvCleanup(factored);
    return watch.takeMessage();
  };
  EXPECT_EQ(refusal(NorvFactorizationLDLTBunchKaufman, 2),
            "NorvGetInertia is only supported for factorizations of type NorvFactorizationLDLTTPP");
  // This type would be refused as well, so the message shows that completion is checked before the
  // type.
  EXPECT_EQ(refusal(NorvFactorizationLLT, -2),
            "Factored does not hold a completed matrix factorization.\n");
  EXPECT_STOPS(InertiaOf(NorvOpaqueFactorization<double>{}),
               "Factored does not hold a completed matrix factorization.\n");
}

// Some files store both triangles, and then the kind makes the upper one count for nothing.
template <typename T>
void ExpectFileSolves(const IndexRow& row) {
  SCOPED_TRACE(row.file);
  const auto file = RealMatrices::Load<T>(row.file);
  ASSERT_TRUE(file);
  NorvMatrix<T> a = *file;
  a.structure.attributes.kind = kSelfAdjoint<T>;
  a.structure.attributes.lowerTriangle = true;
  // The index text is expected to hold all three numbers, with the negative count right after the
  // positive one. A text such as "inertia +5 -3 0:1" gives {5, 1, 3}.
  const Signs signs = {int(*row.number("inertia \\+([0-9]+)")), int(*row.number(" 0:([0-9]+)")),
                       int(*row.number("inertia [^ ]+ -([0-9]+)"))};
  const bool definite = signs[0] == row.rows;
  const Triplets meaning = Meaning(a);

  for (const NorvFactorizationType type : kSymmetricTypes) {
    // The other types are tried on definite matrices only, where the order of pivots needs no
    // care.
    if (!definite && type != NorvFactorizationLDLTTPP) continue;
    const auto factored = NorvFactor(type, a);
    EXPECT_LE(ConsistentSolveError(factored, meaning), ToleranceFor<T>(type)) << int(type);
    // A matrix with zero eigenvalues on record is judged by its solve alone.
    if (type == NorvFactorizationLDLTTPP && signs[1] == 0) {
      EXPECT_EQ(InertiaOf(factored), signs);
    }
    NorvCleanup(factored);
  }
}

TEST_F(RealMatrices, SymmetricOnesSolveAndHaveTheirInertia) {
  for (const IndexRow& row : Index()) {
    const bool unsorted = row.mentions("not in column-major");  // The reader refuses that.
    if (row.category == "spd" || (row.category == "indefinite" && !unsorted))
      ExpectFileSolves<double>(row);
  }
  // This one is read with complex scalars, so it goes through the Hermitian path rather than the
  // symmetric one.
  ExpectFileSolves<Number>(IndexRowOf("mhd1280b.cua"));
}

}  // namespace
}  // namespace norv::test
