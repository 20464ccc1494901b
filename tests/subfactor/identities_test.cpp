// Each piece is read off as a dense matrix, and the equations of norv/subfactor.h are checked.

#include "lu/problems.h"
#include "qr/problems.h"
#include "subfactor/views.h"
#include "symmetric/problems.h"

#include <span>

namespace norv::test {
namespace {

// Random problems are factored, and the factors are compared with the scaled input after its
// ignored lines have been masked. A Piece names one part of a factorization. MatrixInAllViews
// reads it as a dense matrix and has ExpectActsAs apply it to random operands in each view, and
// InvertibleMatrix and PermutationMatrix add checks on top. The tests then multiply the matrices
// together and bound the difference with Error. One Random per seed is passed through all these
// helpers, so adding or moving a draw changes every later choice for that seed.
constexpr int kSeeds = 12;

NORV_TYPED_SUITE(Identities);

// |actual - expected| in units of the precision, where |expected| stands for `scale`.
template <typename T>
double Error(const Dense& actual, const Dense& expected, double scale) {
  // The scale must be positive, because zero over zero gives NaN, which fails every EXPECT_LE.
  // Callers pass a product of the factors' norms, so a bound such as 5 or 20 does not depend on
  // the size of the entries.
  return Norm(actual - expected) / (scale * kEpsilon<T>);
}

bool IsLowerTriangular(const Dense& a) {
  for (int j = 0; j < a.columns(); ++j) {
    for (int i = 0; i < j; ++i) {
      // The comparison is exact, so even a rounding residue above the diagonal counts as not
      // triangular.
      if (a(i, j) != 0.0) return false;
    }
  }
  return true;
}

// Which of the rows, or columns, of a matrix are left out.
struct Lines {
  Lines(int count, const Indices& ignoredLines)
      : kept(Dense::Identity(count)), ignored(count, count) {
    for (const int i : ignoredLines) std::swap(kept(i, i), ignored(i, i));
  }
  Dense kept;  // Projections.
  Dense ignored;
};

std::vector<int32_t> IgnoreList(const Indices& rows, int rowCount = 0,
                                const Indices& columns = {}) {
  std::vector<int32_t> list = rows;
  // Columns are numbered after the rows, and -1 ends the list. Rows {2} of 5 with columns {0, 3}
  // give {2, 5, 8, -1}. Symmetric callers pass rows alone, and each index then stands for a row
  // and its column.
  for (const int j : columns) list.push_back(rowCount + j);
  list.push_back(-1);
  return list;
}

// The indices 0 to n - 1 at random: `count` to be ignored, and the rest.
std::pair<Indices, Indices> Split(int n, int count, Random& random) {
  const Indices all = random.permutation(n);
  // Both halves come from one permutation, so they are disjoint and cover all n indices. Neither
  // is sorted, and the LU test relies on that to scramble its triangle.
  return {{all.begin(), all.begin() + count}, {all.begin() + count, all.end()}};
}

// Block i of P x is block positions[i] of x.
Dense Gathering(std::span<const int32_t> positions, int blockSize) {
  const int n = int(positions.size()) * blockSize;
  Dense p(n, n);
  // Order within a block is kept. Positions {1, 0} with block size 2 put the ones of rows 0 to 3
  // in columns 2, 3, 0 and 1.
  for (int i = 0; i < n; ++i) p(i, positions[i / blockSize] * blockSize + i % blockSize) = 1;
  return p;
}

// Calls the operation in a random one of its forms, and expects it to multiply by m. A workspace
// has just the stated size. It is full of NaN, like the output.
template <typename T>
void ExpectActsAs(const Piece<T>& piece, Operation operation, const Dense& m, Random& random) {
  const bool vectors = random.chance(0.3);
  const bool inPlace = random.chance(0.5);
  const int k = vectors ? 1 : random.integer(1, 4);
  const auto layout = [&] { return vectors ? Layout::kPacked : kLayouts[random.integer(0, 2)]; };
  // An operand used in place must hold both the input and the result, so it has as many rows as
  // the larger of them. Rows beyond m.columns() are random and must not influence the result.
  const Dense b =
      RandomDense<T>(inPlace ? std::max(m.rows(), m.columns()) : m.columns(), k, random);
  Panel<T> input(b, layout());
  Panel<T> output(m.rows(), k, layout());
  Buffer workspace(piece.handle.workspaceBase + k * piece.handle.workspacePerRightHandSide);

  const auto call = [&](auto... operands) {
    random.chance(0.5) ? piece.apply(operation, operands...)
                       : piece.apply(operation, operands..., workspace.data());
  };
  if (inPlace) {
    vectors ? call(input.vector()) : call(input.matrix());
  } else {
    vectors ? call(input.vector(), output.vector()) : call(input.matrix(), output.matrix());
  }

  const Dense result = Rows(inPlace ? input.value() : output.value(), Range(m.rows()));
  EXPECT_LE(Error<T>(result, m * Rows(b, Range(m.columns())), Norm(m) * Norm(b)), 200);
  // Out of place, the whole input must survive bit for bit. In place, only the rows past the
  // result must: for a 3 by 5 matrix, rows 0 to 2 are overwritten and rows 3 and 4 have to stay as
  // they were.
  Indices unwritten = Range(b.rows());
  if (inPlace) unwritten.erase(unwritten.begin(), unwritten.begin() + m.rows());
  EXPECT_EQ(Rows(input.value(), unwritten), Rows(b, unwritten));
}

// Expects the transposed views to do the transposed thing, and returns the operation's matrix.
template <typename T>
Dense MatrixInAllViews(const Piece<T>& piece, Operation operation, Random& random) {
  SCOPED_TRACE(testing::Message() << "piece " << int(piece.handle.subfactorType));
  // The matrix is read once from the plain piece. Each viewed piece is then held to the same view
  // of that matrix, so the views are checked against each other as well.
  const Dense m = piece.matrixOf(operation);
  for (const View view : kViews)
    ExpectActsAs(piece.viewed(view), operation, Viewed(m, view), random);
  return m;
}

// Likewise for both operations of a square piece, where the solve must undo the product.
template <typename T>
Dense InvertibleMatrix(const Piece<T>& piece, Random& random) {
  const Dense m = MatrixInAllViews(piece, Operation::kMultiply, random);
  const Dense inverse = MatrixInAllViews(piece, Operation::kSolve, random);
  EXPECT_LE(Error<T>(m * inverse, Dense::Identity(m.rows()), Norm(m) * Norm(inverse)), 20)
      << "piece " << int(piece.handle.subfactorType);
  return m;
}

template <typename T>
Dense PermutationMatrix(const Piece<T>& piece, Random& random) {
  const Dense p = InvertibleMatrix(piece, random);
  // Equality is exact because a permutation only moves entries and never rounds.
  EXPECT_EQ(p * Transpose(p), Dense::Identity(p.rows()));
  EXPECT_EQ(Norm(p), 1);
  return p;
}

TYPED_TEST(Identities, CholeskyAndLDLT) {
  using T = TypeParam;
  int pivotedFactors = 0;
  int factorsWithPairs = 0;
  for (int seed = 0; seed < 2 * kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    // Remainders 3, 4 and 5 all select the last type, so it gets half of the 24 seeds and each of
    // the others gets four. Remainder 5 also switches to the spectrum that mostly delays pivots.
    const NorvFactorizationType type = kSymmetricTypes[std::min(seed % 6, 3)];
    const int blockSize = random.chance(0.3) ? 3 : 1;
    const int n = blockSize * random.integer(2, 42 / blockSize);
    const Spectrum spectrum = seed % 6 == 5 ? Spectrum::kMostlyDelaying : SpectrumFor(type);
    const Triplets entries = RandomHermitian<T>(RandomGraph(n, 2, random), spectrum, random);
    Sparse<T> stored = StoreTriangle<T>(entries, random.chance(0.5), blockSize);
    const NorvMatrix<T> matrix = Viewed(stored.matrix(), kViews[random.integer(0, 2)]);
    const Dense a = ToDense(Meaning(matrix));
    const Indices ignored = Split(n, random.chance(0.4) ? n / 4 : 0, random).first;
    const Lines lines(n, ignored);

    // Declared before factored, so it is destroyed after it. The list and the scale factors below
    // are also handed over as raw pointers and have to stay alive during the factorization.
    const Watch watch;
    auto options = watch.options();
    auto list = IgnoreList(ignored);
    std::vector<NorvReal<T>> factors(n);
    options.flags = random.chance(0.5) ? NorvFlagNoAmalgamation : NorvFlag{};
    if (!ignored.empty()) options.ignoreRowsAndColumns = list.data();
    auto numeric = DefaultNumericFactorOptions<T>;
    numeric.scalingMode = random.chance(0.7) ? NorvScalingModeEquilibrate : NorvScalingModeUser;
    if (numeric.scalingMode == NorvScalingModeEquilibrate) numeric.scaleFactors = factors.data();
    numeric.pivotThreshold = 0.3;
    const Factored<T> factored(NorvFactor(type, matrix, options, numeric));
    ASSERT_EQ(factored.statusCode, NorvStatusSuccess);

    const Dense p = PermutationMatrix<T>({NorvSubfactorPermutation, factored, n}, random);
    const Dense l = InvertibleMatrix<T>({NorvSubfactorLowerFactor, factored, n}, random);
    Dense d = Dense::Identity(n);
    Dense everyFactor = Dense::Identity(n);
    // Without a scaleFactors array the loop does not run, and everyFactor stays the identity.
    for (int i = 0; numeric.scaleFactors && i < n; ++i) everyFactor(i, i) = factors[i];
    const Dense s = lines.kept * everyFactor + lines.ignored;
    if (type != NorvFactorizationLLT) {
      d = InvertibleMatrix<T>({NorvSubfactorDiagonal, factored, n}, random);
      const Piece<T> scaling(NorvSubfactorScaling, factored, n);
      EXPECT_EQ(MatrixInAllViews(scaling, Operation::kMultiply, random), s);
      // The solve is compared with everyFactor rather than s. Multiplying leaves ignored lines
      // unscaled, while solving divides by the stored factor there too, so the two need not be
      // inverses and InvertibleMatrix does not fit.
      const Dense inverse = MatrixInAllViews(scaling, Operation::kSolve, random);
      EXPECT_LE(Error<T>(everyFactor * inverse, Dense::Identity(n), 1), 2);
      for (int i = 0; i < n; ++i) EXPECT_EQ(l(i, i), 1.0);
    }

    const Dense expected = s * lines.kept * a * lines.kept * s + lines.ignored;
    const double scale = Norm(l) * Norm(d) * Norm(Adjoint(l));
    EXPECT_LE(Error<T>(p * l * d * Adjoint(l) * Transpose(p), expected, scale), 5);
    // This relies on the order of the enumeration: only types after
    // NorvFactorizationLDLTNoPivoting may have interchanges inside L.
    EXPECT_TRUE(IsLowerTriangular(l) || type > NorvFactorizationLDLTNoPivoting);
    pivotedFactors += !IsLowerTriangular(l);
    factorsWithPairs += !IsLowerTriangular(d);

    const Piece<T> half(NorvSubfactorPermutedScaledLower, factored, n);
    // The two halves make up a full solve: second * first is S (P L D Lᴴ Pᵀ)⁻¹ S, which is the
    // inverse of A when nothing is ignored. D belongs to the second half.
    const Dense first = p * Solve(l, Transpose(p) * s);
    const Dense second = s * p * Solve(d * Adjoint(l), Transpose(p));
    ExpectActsAs(half, Operation::kSolve, first, random);
    ExpectActsAs(half.viewed(View::kAdjoint), Operation::kSolve, second, random);
    // Adjoint(Transpose(x)) is the complex conjugate of x, which is all that separates the
    // transposed view from the adjoint one.
    ExpectActsAs(half.viewed(View::kTranspose), Operation::kSolve, Adjoint(Transpose(second)),
                 random);
  }
  // These counts keep the test from passing without ever having met an interchange in L or a 2 by
  // 2 pivot in D.
  EXPECT_GT(pivotedFactors, 0);
  EXPECT_GT(factorsWithPairs, 0);
}

TYPED_TEST(Identities, AZeroPivotGivesZeroInBothOperations) {
  using T = TypeParam;
  // Eliminating the first row leaves 1 - 1 * 1 = 0 as the second pivot. The last two rows have a
  // zero diagonal, so they need a 2 by 2 pivot. All the numbers are 0 or 1, which allows exact
  // comparison below.
  const Triplets a = FromRows({{1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}});
  const Factored<T> factored(NorvFactor(NorvFactorizationLDLTTPP, StoreTriangle<T>(a).matrix()));
  const Dense pl = Piece<T>(NorvSubfactorPermutation, factored, 4).matrix() *
                   Piece<T>(NorvSubfactorLowerFactor, factored, 4).matrix();
  const Piece<T> d(NorvSubfactorDiagonal, factored, 4);
  EXPECT_EQ(pl * d.matrix() * Adjoint(pl), ToDense(a));
  EXPECT_EQ(d.inverse(), d.matrix());  // Its pivots are 1, 0 and an interchange.
}

TYPED_TEST(Identities, QRAndCholeskyAtA) {
  using T = TypeParam;
  for (int seed = 0; seed < 2 * kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    const NorvFactorizationType type = seed % 3 ? kQR : kAtA;
    const int blockSize = random.chance(0.3) ? 2 : 1;
    const int m = blockSize * random.integer(2, 36 / blockSize);
    const int n = random.chance(0.2) ? m : blockSize * random.integer(2, 36 / blockSize);
    // Ignoring rows can make a tall matrix wide, and ignoring columns a wide one tall.
    const bool ignores = seed % 2;
    // The draw stops at m - 1, so at least one row is kept, and likewise one column.
    const auto [ignoredRows, keptRows] = Split(m, ignores * random.integer(0, m - 1), random);
    const auto [ignoredColumns, keptColumns] = Split(n, ignores * random.integer(0, n - 1), random);
    const Triplets entries = FullRankTriplets<T>(m, n, keptRows, keptColumns, 2, random);
    const View view = random.chance(0.3) ? View::kAdjoint : View::kPlain;
    // Storing the entries already viewed and then viewing the result again cancels out, so the
    // matrix means the same entries either way.
    Sparse<T> stored(Viewed(entries, view), {}, blockSize);
    const NorvMatrix<T> matrix = Viewed(stored.matrix(), view);

    const Watch watch;
    auto options = watch.options();
    auto list = IgnoreList(ignoredRows, m, ignoredColumns);
    options.flags = random.chance(0.5) ? NorvFlagNoAmalgamation : NorvFlag{};
    if (ignores) options.ignoreRowsAndColumns = list.data();
    const Factored<T> factored(NorvFactor(type, matrix, options, {}));
    ASSERT_EQ(factored.statusCode, NorvStatusSuccess);

    const Lines rows(m, ignoredRows);
    const Lines columns(n, ignoredColumns);
    const Dense a = rows.kept * ToDense(Meaning(matrix)) * columns.kept;
    // The kept lines decide the shape, not the stored ones. A 10 by 6 matrix with 7 rows ignored
    // has 3 rows and 6 columns left, so its adjoint is factored, and the order is 10 because
    // ignored lines still count.
    const bool wide = keptColumns.size() > keptRows.size();
    const Dense f = wide ? Adjoint(a) : a;
    const Lines& lines = wide ? rows : columns;
    const int order = f.columns();

    const Dense p = PermutationMatrix<T>({NorvSubfactorPermutation, factored, order}, random);
    const Dense r = InvertibleMatrix<T>({NorvSubfactorRFactor, factored, order}, random);
    const Dense rp = r * p;
    EXPECT_TRUE(IsLowerTriangular(Transpose(r)));
    EXPECT_LE(
        Error<T>(Adjoint(rp) * rp, Adjoint(f) * f + lines.ignored, Norm(r) * Norm(Adjoint(r))), 20);
    const Piece<T> permuted(NorvSubfactorRPermuted, factored, order);
    const Dense inverse = MatrixInAllViews(permuted, Operation::kSolve, random);
    EXPECT_LE(Error<T>(rp * inverse, Dense::Identity(order), Norm(r) * Norm(inverse)), 20);
    if (type == kAtA) continue;

    const Piece<T> piece(NorvSubfactorQ, factored, f.rows(), order);
    const Dense q = MatrixInAllViews(piece, Operation::kMultiply, random);
    EXPECT_LE(Error<T>(q * rp, f, Norm(q) * Norm(r)), 20);
    // Columns of Q that belong to ignored lines are zero, so QᴴQ is a projection, with the kept
    // lines moved to their places in the factor's order.
    EXPECT_LE(Error<T>(Adjoint(q) * q, p * lines.kept * Transpose(p), 1), 50);
    EXPECT_LE(Error<T>(MatrixInAllViews(piece, Operation::kSolve, random), Adjoint(q), 1), 50);
  }
}

TYPED_TEST(Identities, ThePermutationsOfLUUnscrambleATriangle) {
  using T = TypeParam;
  for (int seed = 0; seed < kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    const bool ignores = seed % 2;
    const int blockSize = ignores ? 1 : random.integer(1, 3);
    const int order = random.integer(1, 12);
    const int m = order + ignores * random.integer(0, 4);
    const int n = order + ignores * random.integer(0, 4);
    const auto [ignoredRows, rows] = Split(m, m - order, random);
    const auto [ignoredColumns, columns] = Split(n, n - order, random);
    Triplets entries = {m * blockSize, n * blockSize};
    for (int j = 0; j < order; ++j) {
      for (int i = j; i < order; ++i) {
        // Diagonal entries are never skipped, so the triangle is nonsingular, and its diagonal is
        // the only choice of nonzero pivots that covers every row and column.
        if (i != j && random.chance(0.5)) continue;
        for (int k = 0; k < blockSize; ++k)
          entries.add(rows[i] * blockSize + k, columns[j] * blockSize + k, random.real(1, 2));
      }
    }
    Sparse<T> stored(entries, {.transposed = !ignores && random.chance(0.5)}, blockSize);

    const Watch watch;
    auto options = watch.options();
    auto list = IgnoreList(ignoredRows, m, ignoredColumns);
    // The factorization writes the places of the m block rows here, followed by those of the n
    // block columns.
    std::vector<int32_t> positions(m + n);
    options.ordering = positions.data();
    if (ignores) options.ignoreRowsAndColumns = list.data();
    const Factored<T> factored(
        NorvFactor(kLUTypes[seed % 3], stored.matrix(), options, DefaultNumericFactorOptions<T>));
    ASSERT_EQ(factored.statusCode, NorvStatusSuccess);

    const Dense p =
        PermutationMatrix<T>({NorvSubfactorPermutation, factored, entries.rows}, random);
    const Dense q = PermutationMatrix<T>({NorvSubfactorQ, factored, entries.columns}, random);
    EXPECT_EQ(p, Gathering(std::span(positions).first(m), blockSize));
    EXPECT_EQ(q, Gathering(std::span(positions).last(n), blockSize));
    // Kept rows and columns must come first in the new order, so only this leading part is
    // expected to be a triangle.
    const Indices leading = Range(order * blockSize);
    const Dense triangle = Submatrix(Transpose(p) * ToDense(entries) * q, leading, leading);
    EXPECT_TRUE(IsLowerTriangular(triangle));
    for (const int i : leading) EXPECT_NE(triangle(i, i), 0.0);
  }
}

}  // namespace
}  // namespace norv::test
