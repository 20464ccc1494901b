// Solutions by QR and CholeskyAtA, against dense arithmetic.

#include "qr/problems.h"
#include "support/callbacks.h"
#include "support/real_matrices.h"

#include <optional>
#include <thread>
#include "support/factored.h"

namespace norv::test {
namespace {

NORV_TYPED_SUITE(QRSolution);

// A matrix argument, with the rows and columns of it that are not ignored.
template <typename T>
struct Problem {
  Sparse<T> stored;
  View view;
  // Indices into the matrix as viewed, not as stored.
  Indices rows;
  Indices columns;

  NorvMatrix<T> matrix() { return Viewed(stored.matrix(), view); }
};

// Takes the front of a shuffled range, so the result is in random order. At least one index stays:
// a share of 0.45 of 10 gives 4, and of 2 gives 1.
Indices RandomSubset(int n, double share, Random& random) {
  const auto shuffled = random.permutation(n);
  return {shuffled.begin(), shuffled.begin() + std::max(1, int(share * n))};
}

// Splits some blocks into two halves, and adds some outside the matrix.
template <typename T>
void MakeUntidy(Sparse<T>& a, Random& random) {
  const int area = a.blockSize * a.blockSize;
  for (int j = 0; j < a.columnCount; ++j) {
    if (random.chance(0.5) && a.pointers[j] < a.pointers[j + 1]) {
      const std::span<T> block(&a.values[a.pointers[j] * area], area);
      // Halves the block in place and appends the same half again, so 6 becomes 3 + 3. QR must add
      // repeated blocks up, and halving loses no digits in binary arithmetic.
      for (T& value : block) value /= 2;
      a.appendBlock(a.rows[a.pointers[j]], j, {block.begin(), block.end()});
    }
    // Block rows -1 and rowCount lie just outside the matrix, and their ones must have no effect.
    if (random.chance(0.2))
      a.appendBlock(random.chance(0.5) ? -1 : a.rowCount, j, std::vector<T>(area, 1));
  }
}

template <typename T>
Problem<T> RandomProblem(bool ignores, Random& random) {
  NorvAttributesFor<T> attributes = {.lowerTriangle = random.chance(0.5)};
  const NorvMatrixKind squareKinds[] = {NorvKindTriangular, NorvKindUnitTriangular, NorvSymmetric,
                                        kSelfAdjoint<T>};
  // These kinds describe square matrices, so the sizes below allow n to differ from m for ordinary
  // ones alone.
  if (random.chance(0.4)) attributes.kind = squareKinds[random.integer(0, 3)];
  const bool ordinary = attributes.kind == NorvOrdinary;
  const int b = random.chance(0.5) ? 1 : random.integer(2, 3);
  // Sizes are multiples of the block size: with b = 2 there are at most 22 blocks, or 44 rows.
  const int m = b * random.integer(1, 45 / b);
  const int n = ordinary && random.chance(0.8) ? b * random.integer(1, 45 / b) : m;
  Indices rows = RandomSubset(m, ignores ? random.real(0.4, 1) : 1, random);
  // The other kinds ignore the same rows as columns. What remains is then square, and the large
  // entries of FullRankTriplets fall on its diagonal.
  Indices columns = ordinary ? RandomSubset(n, ignores ? random.real(0.4, 1) : 1, random) : rows;

  Triplets entries = FullRankTriplets<T>(m, n, rows, columns, random.real(0, 3), random);
  for (Triplets::Entry& e : entries.entries) {
    // The diagonal of this kind is implied to be 1, so the stored entries are made smaller beside
    // it.
    if (attributes.kind == NorvKindUnitTriangular) e.value /= 4;
    // A Hermitian matrix has a real diagonal.
    if (attributes.kind == NorvHermitian && e.row == e.column) e.value = e.value.real();
  }
  Sparse<T> stored(entries, attributes, b);
  if (random.chance(0.3)) MakeUntidy(stored, random);
  stored.shuffleColumns(random);
  const View view = random.chance(0.5) ? View::kPlain : View::kAdjoint;
  // The subsets were drawn for the stored matrix, whereas Problem keeps them for the viewed one.
  if (view == View::kAdjoint) std::swap(rows, columns);
  return {stored, view, rows, columns};
}

// Lists what the two subsets leave out, columns counted on after the rows, with -1 at the end. For
// a 3 x 2 matrix that keeps rows 0 and 2 and column 1, the list is 1, 3, -1.
std::vector<int32_t> IgnoreList(const Dense& a, const Indices& rows, const Indices& columns) {
  std::vector<int32_t> list = Range(a.rows() + a.columns());
  for (const int i : rows) std::erase(list, i);
  for (const int j : columns) std::erase(list, a.rows() + j);
  list.push_back(-1);
  return list;
}

// Solves in one of the ways there are, in a workspace of exactly the stated size. `longest` is the
// larger dimension of the matrix.
template <typename T>
Dense SolveSomehow(NorvOpaqueFactorization<T> factored, const Dense& b, int unknowns, int longest,
                   Random& random) {
  // Draws anew at each call, so the right-hand side and the solution may differ in layout.
  const auto layout = [&] { return kLayouts[random.integer(0, 2)]; };
  Buffer workspace(factored.solveWorkspaceBase +
                   b.columns() * factored.solveWorkspacePerRightHandSide);
  if (random.chance(0.5)) {
    Panel<T> x(unknowns, b.columns(), layout());
    NorvSolve(factored, Panel<T>(b, layout()).matrix(), x.matrix(), workspace.data());
    return x.value();
  }
  Indices padded = Range(b.rows());
  // The added indices are 0, so the padding repeats row 0 of b. The solve must not mistake these
  // rows for equations.
  padded.resize(longest);
  Panel<T> xb(Rows(b, padded), layout());
  NorvSolve(factored, xb.matrix(), workspace.data());
  // The solution stands in the first rows, and what follows it is not looked at.
  return Rows(xb.value(), Range(unknowns));
}

// Q is applied in different ways to few and to many.
constexpr int kRightHandSides[] = {1, 2, 7, 17};

// Every view of the factorization solves the system that it stands for.
template <typename T>
void ExpectViewsSolve(NorvOpaqueFactorization<T> factored, Problem<T>& problem, Random& random) {
  // Stops here on failure, before any solve touches an unusable factorization.
  ASSERT_EQ(factored.statusCode, NorvStatusSuccess);
  Dense a = ToDense(Meaning(problem.matrix()));
  // Taken before `a` is replaced below: in place, a kAtA solve also gets panels as long as the
  // larger dimension of A itself.
  const int longest = std::max(a.rows(), a.columns());
  Indices rows = problem.rows;
  Indices columns = problem.columns;
  if (factored.symbolicFactorization.factorizationType == kAtA) {
    // kAtA works on the tall orientation, so for a wide matrix the normal equations are formed
    // from the adjoint.
    if (columns.size() > rows.size()) {
      a = Adjoint(a);
      std::swap(rows, columns);
    }
    // Rows that are ignored must not contribute to the product. Ignored columns are still in it
    // and are left out later, through `equations` and `unknowns`.
    a = Adjoint(Rows(a, rows)) * Rows(a, rows);
    rows = columns;
  }
  for (const View view : kViews) {
    const Dense system = Viewed(a, view);
    const Indices& equations = view == View::kPlain ? rows : columns;
    const Indices& unknowns = view == View::kPlain ? columns : rows;
    // The entries for ignored rows are random too, so a solve that used them would miss the
    // expected solution.
    const Dense b = RandomDense<T>(system.rows(), kRightHandSides[random.integer(0, 3)], random);
    const auto viewed = NewView(factored, view);
    const Dense x = SolveSomehow(viewed, b, system.columns(), longest, random);
    NorvCleanup(viewed);
    // The dense reference sees the remaining rows and columns alone, and the comparison skips
    // ignored unknowns.
    const Dense expected = PseudoSolve(Submatrix(system, equations, unknowns), Rows(b, equations));
    EXPECT_LT(RelativeError(Rows(x, unknowns), expected), 300 * kEpsilon<T>)
        << "view " << int(view);
  }
}

// One shot or in two steps, then again after a refactor with new values.
template <typename T>
void CheckRandomProblem(int seed) {
  Random random(seed);
  const Watch watch;
  const NorvFactorizationType type = random.chance(0.7) ? kQR : kAtA;
  const bool ignores = random.chance(0.4);
  Problem<T> problem = RandomProblem<T>(ignores, random);
  const Dense a = ToDense(Meaning(problem.matrix()));
  const bool wide = problem.columns.size() > problem.rows.size();
  // Orders the block columns of the tall orientation, which for a wide matrix are its rows: 30 x
  // 12 with blocks of 3 takes 4 positions.
  auto ordering = random.permutation((wide ? a.rows() : a.columns()) / problem.stored.blockSize);
  auto ignoreList = IgnoreList(a, problem.rows, problem.columns);

  NorvSymbolicFactorOptions options = watch.options();
  options.orderMethod = NorvOrderMethod(random.integer(0, 4));
  // Passed whatever the method is, so the array may be input, be overwritten or go unused.
  if (random.chance(0.7)) options.ordering = ordering.data();
  if (random.chance(0.3)) options.flags = NorvFlagNoAmalgamation;
  if (ignores) options.ignoreRowsAndColumns = ignoreList.data();

  NorvOpaqueFactorization<T> factored;
  // Lives outside the branch because the factorization keeps its numbers there, also through the
  // refactoring.
  std::optional<Buffer> storage;
  if (random.chance(0.5)) {
    factored = NorvFactor(type, problem.matrix(), options, DefaultNumericFactorOptions<T>);
  } else {
    const auto symbolic = NorvFactor(type, problem.matrix().structure, options);
    ASSERT_EQ(symbolic.statusCode, NorvStatusSuccess);
    const bool single = sizeof(NorvReal<T>) == sizeof(float);
    const int parts = NorvIsComplex<T> ? 2 : 1;
    // The sizes are stated for real elements; complex ones take twice as many bytes.
    storage.emplace(parts * (single ? symbolic.factorBytesSingle : symbolic.factorBytesDouble));
    // Needed for the duration of the factoring alone, so it may end with this branch.
    Buffer work(parts * (single ? symbolic.workspaceBytesSingle : symbolic.workspaceBytesDouble));
    factored = NorvFactor(symbolic, problem.matrix(), DefaultNumericFactorOptions<T>,
                          storage->data(), work.data());
    NorvCleanup(symbolic);
  }
  ExpectViewsSolve(factored, problem, random);

  // Real factors near 1 keep a Hermitian diagonal real. The pattern is untouched, as refactoring
  // requires.
  for (T& value : problem.stored.values) value *= NorvReal<T>(random.real(0.7, 1));
  NorvRefactor(problem.matrix(), &factored);
  ExpectViewsSolve(factored, problem, random);
  NorvCleanup(factored);
  // None of these problems is refused, so a single message is a failure.
  EXPECT_EQ(watch.takeMessages(), std::vector<std::string>{});
}

TYPED_TEST(QRSolution, AgreesWithDenseArithmeticForEveryKindOptionAndView) {
  for (int seed = 0; seed < 120 && !this->HasFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    CheckRandomProblem<TypeParam>(seed);
  }
}

// Judged by what defines the two solutions, which costs only sparse products.
template <typename T>
void ExpectOptimalSolutions(NorvMatrix<T> A, int rightHandSides, double tolerance) {
  // For tall A, the least-squares x satisfies A^H A x = A^H b, and the minimum-norm solution of
  // A^H y = A^H b is y = A x. Both are checked without forming a dense reference.
  auto factored = NorvFactor(kQR, A);
  ASSERT_EQ(factored.statusCode, NorvStatusSuccess);
  auto adjoint = NewView(factored, View::kAdjoint);
  Triplets tall = Meaning(A);
  if (tall.rows < tall.columns) {
    tall = Adjoint(tall);
    // For a wide matrix the two handles change places too, so that `factored` always stands for
    // the tall orientation.
    std::swap(factored, adjoint);
  }
  Random random(1);
  const Dense b = RandomDense<T>(tall.rows, rightHandSides, random);
  const Dense projected = Adjoint(tall) * b;
  const Dense x = SolveWith(factored, b, tall.columns);
  EXPECT_LT(RelativeError(Adjoint(tall) * (tall * x), projected), tolerance);
  EXPECT_LT(RelativeError(SolveWith(adjoint, projected, tall.rows), tall * x), tolerance);

  const auto cholesky = NorvFactor(kAtA, A);
  // Compares the products with `tall` rather than the solutions themselves, which may differ more
  // when A is ill-conditioned.
  EXPECT_LT(RelativeError(tall * SolveWith(cholesky, projected, tall.columns), tall * x),
            tolerance);
  for (const auto& handle : {factored, adjoint, cholesky}) NorvCleanup(handle);
}

TYPED_TEST(QRSolution, HandlesLargeFronts) {
  using T = TypeParam;
  Random random(2);
  for (const auto& [m, n, rightHandSides] : {std::tuple(700, 330, 1), {290, 301, 37}}) {
    // The temporary matrix lives until the end of this statement, which covers the whole call that
    // uses its arrays.
    ExpectOptimalSolutions(FullRankMatrix<T>(m, n, 6, random).matrix(), rightHandSides,
                           300 * kEpsilon<T>);
  }
}

// Row 0 makes the first front 200 columns wide. Every tenth row brings a further column, which
// starts a new front, so that none has more than 30 rows.
TYPED_TEST(QRSolution, HandlesFrontsWiderThanAnyIsTall) {
  using T = TypeParam;
  const int n = 220;
  Triplets a = {n, n};
  for (int j = 0; j < n; ++j) a.add(j, j, 1);
  for (int j = 0; j < 200; ++j) a.add(0, j, 0.01);
  for (int k = 0; k < 20; ++k) a.add(10 * k, 200 + k, 0.5);
  Sparse<T> stored(Transpose(a));  // As the adjoint of this, it needs no copy in the workspace.
  Random random(3);
  const Dense b = RandomDense<T>(n, 1, random);
  const auto factored = NorvFactor(kQR, Viewed(stored.matrix(), View::kAdjoint),
                                   {NorvFlagNoAmalgamation, NorvOrderMethodUser}, {});
  EXPECT_LT(BackwardError(a, SolveWith(factored, b, n), b), 50 * kEpsilon<T>);
  NorvCleanup(factored);
}

// A regression with a constant term. Summed one term at a time, its long inner products would round
// the same way at every step, and lose three more digits.
TEST(QRAccuracy, HoldsUpInVeryTallFronts) {
  Random random(6);
  for (const auto& [m, n] : {std::pair(100000, 2), {60000, 17}}) {
    Triplets a = {m, n};
    // The constant column repeats one value that binary fractions can't hold exactly, so its
    // squares round alike each time.
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < m; ++i) a.add(i, j, j == 0 ? 0.1f : float(random.real(0, 1)));
    }
    Dense x(n, 1);
    for (int j = 0; j < n; ++j) x(j, 0) = 1;
    const auto factored = NorvFactor(kQR, Sparse<float>(a).matrix());
    // The right-hand side is made from x, so the system is consistent and the exact answer is
    // known to be ones.
    EXPECT_LT(RelativeError(SolveWith(factored, a * x, n), x), 5e-5) << m << " x " << n;
    NorvCleanup(factored);
  }
}

// The squares of these entries overflow, or vanish.
TYPED_TEST(QRSolution, IsIndifferentToScale) {
  using T = TypeParam;
  Random random(4);
  const Sparse<T> a = FullRankMatrix<T>(30, 20, 3, random);
  const Dense b = RandomDense<T>(30, 1, random);
  // For double this is 1024 * 2 / 3 = 682: 2^682 can be stored, but its square exceeds the range,
  // and that of 2^-682 falls below the smallest subnormal. For float it is 85, with the same
  // effect.
  const int exponent = std::numeric_limits<NorvReal<T>>::max_exponent * 2 / 3;
  const Dense expected = PseudoSolve(ToDense(Meaning(Sparse<T>(a).matrix())), b);
  for (const double scale : {std::ldexp(1.0, exponent), std::ldexp(1.0, -exponent)}) {
    Sparse<T> scaled = a;
    for (T& value : scaled.values) value *= NorvReal<T>(scale);
    const auto factored = NorvFactor(kQR, scaled.matrix());
    // Matrix and right-hand side are scaled alike, so the solution stays the same.
    EXPECT_LT(RelativeError(SolveWith(factored, scale * b, 20), expected), 50 * kEpsilon<T>);
    NorvCleanup(factored);
  }
}

TYPED_TEST(QRSolution, LeavesOutWhatIgnoringEmptied) {
  using T = TypeParam;
  const Triplets a = {4, 3, {{0, 0, 2}, {1, 1, 5}, {2, 2, 4}}};
  std::vector<int32_t> ignored = {1, -1};  // Empties column 1; row 3 is empty anyway.
  const auto factored =
      NorvFactor(kQR, Sparse<T>(a).matrix(), {.ignoreRowsAndColumns = ignored.data()}, {});
  const auto transposed = NorvGetTranspose(factored);
  const T before = Narrow<T>({7, 1});
  std::vector<T> b = {8, 8, 8, 8};
  std::vector<T> x = {before, before, before};
  NorvSolve(factored, DenseVector<T>{4, b.data()}, DenseVector<T>{3, x.data()});
  // 8 / 2 = 4 and 8 / 4 = 2; the unknown of the emptied column keeps what was there before.
  EXPECT_EQ(x, (std::vector<T>{4, before, 2}));
  NorvSolve(transposed, DenseVector<T>{3, x.data()}, DenseVector<T>{4, b.data()});
  // From (4, before, 2) the transpose gives 4 / 2 and 2 / 4. Here the ignored row 1 and the empty
  // row 3 receive zeros, and `before` has no influence.
  EXPECT_EQ(b, (std::vector<T>{2, 0, 0.5, 0}));
  NorvCleanup(transposed);
  NorvCleanup(factored);
}

TEST(QREdges, EverythingCanBeIgnored) {
  // Both indices are rows, which leaves column 0 empty as well, so the solve has nothing to write.
  std::vector<int32_t> ignored = {0, 1, -1};
  Sparse<double> a(Triplets{2, 1, {{0, 0, 2}, {1, 0, 5}}});
  for (const NorvOrderMethod method : {0, 1, 2, 3}) {
    const auto factored = NorvFactor(kQR, a.matrix(), {0, method, nullptr, ignored.data()}, {});
    ASSERT_EQ(factored.statusCode, NorvStatusSuccess);
    std::vector<double> xb = {3, 4};
    NorvSolve(factored, DenseVector<double>{2, xb.data()});
    EXPECT_EQ(xb, (std::vector<double>{3, 4}));
    NorvCleanup(factored);
  }
}

TEST(QRConcurrency, SolvesShareOneFactorization) {
  Random random(5);
  const auto factored = NorvFactor(kQR, FullRankMatrix<double>(400, 200, 5, random).matrix());
  const auto transposed = NorvGetTranspose(factored);
  const Dense b[] = {RandomDense<double>(400, 1, random), RandomDense<double>(400, 20, random)};
  // Solves for 200 unknowns and back to 400 with the transposed view, so both handles are in use
  // at once.
  const auto project = [&](int k) {
    return SolveWith(transposed, SolveWith(factored, b[k], 200), 400);
  };
  // Computed before the threads start, as the reference for what they find together.
  const Dense alone[] = {project(0), project(1)};
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // Each thread alternates between the single and the 20 right-hand sides, so different kinds
      // of solve can overlap.
      for (int round = 0; round < 10; ++round)
        EXPECT_LT(RelativeError(project(round % 2), alone[round % 2]), 1e-14);
    });
  }
  // Destroying a jthread joins it, so this waits for the solves before the handles they use are
  // released.
  threads.clear();
  NorvCleanup(transposed);
  NorvCleanup(factored);
}

using QRRealMatrices = RealMatrices;

TEST_F(QRRealMatrices, SolveOrAreFoundSingular) {
  for (const char* name : {"illc1033.rra", "well1850.rra", "lp_afiro.mtx"}) {
    SCOPED_TRACE(name);
    // The tolerance grows with the condition number, read from the matrix's index row.
    ExpectOptimalSolutions(*Load(name), 2, 1e-15 * *IndexRowOf(name).number("cond2 ([^ ;,]+)"));
  }
  const auto deficient = NorvFactor(kQR, *Load("lp_ship04l.mtx"));
  // A rank-deficient matrix must be reported, and its handle still needs the cleanup below.
  EXPECT_EQ(deficient.statusCode, NorvStatusSingular);
  NorvCleanup(deficient);
}

}  // namespace
}  // namespace norv::test
