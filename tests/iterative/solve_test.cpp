// The one-call solves, judged by their true residuals.

#include "iterative/problems.h"
#include "support/real_matrices.h"

namespace norv::test {
namespace {

NORV_TYPED_SUITE(IterativeSolve);

TYPED_TEST(IterativeSolve, ReachesItsToleranceByTheTrueResidual) {
  using T = TypeParam;
  const Watch watch;
  for (int seed = 0; seed < 36; ++seed) {
    for (const Method method : kMethods) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", method " << int(method));
      // The generator starts anew for each method, so the seed and method in the trace are enough
      // to reproduce a failure. Inserting a draw changes the whole problem after it.
      Random random(seed);
      const int side = random.integer(1, 2);
      const int n = side * random.integer(1, 40);
      // Only LSMR gets rectangular systems, which may have more or fewer equations than unknowns.
      const int m = method == Method::kLSMR ? side * random.integer(1, 40) : n;
      Sparse<T> sparse(WellConditioned<T>(method, m, n, random), {}, side);
      const Triplets a = Meaning(sparse.matrix());
      const Dense b = RandomDense<T>(m, random.integer(1, 3), random);
      const Dense guess = RandomDense<T>(n, b.columns(), random);
      Panel<T> B(b, kLayouts[random.integer(0, 2)]);
      Panel<T> X(guess, kLayouts[random.integer(0, 2)]);

      // The count may be as low as 0, and the solve must still converge.
      const NorvIterativeMethod chosen = Make(method, {.vectorCount = random.integer(0, 5)});
      const NorvPreconditionerType type =
          seed % 2 ? NorvPreconditionerJacobi : NorvPreconditionerColumnScaling;
      // A third of the seeds go without a preconditioner, except for FGMRES, which needs one. Seed
      // 3, for example, gives FGMRES Jacobi and the other methods none.
      const bool preconditioned = seed % 3 != 0 || method == Method::kFGMRES;
      ASSERT_EQ(preconditioned ? NorvSolve(chosen, sparse.matrix(), B.matrix(), X.matrix(), type)
                               : NorvSolve(chosen, sparse.matrix(), B.matrix(), X.matrix()),
                NorvIterationAllConverged);

      // DQGMRES tests a quasi-residual, and LSMR that of the scaled problem.
      const double slack = method == Method::kLSMR && preconditioned ? 16
                           : method == Method::kDQGMRES              ? 3
                                                                     : 1.01;
      // The tolerance is relative to the starting residual. For LSMR that is taken at x = 0, where
      // it equals a^H b, and for the others at the guess.
      const Dense before = ResidualOf(method, a, method == Method::kLSMR ? 0.0 * guess : guess, b);
      const Dense after = ResidualOf(method, a, X.value(), b);
      // Each right-hand side is held to its own starting residual, so a large column cannot hide a
      // poor small one.
      for (int j = 0; j < b.columns(); ++j)
        EXPECT_LE(ColumnLength(after, j), slack * std::sqrt(kEpsilon<T>) * ColumnLength(before, j));
      // The right-hand sides must come back unchanged, bit for bit.
      EXPECT_EQ(B.value(), b);
    }
  }
}

// With room for every vector, each method ends within n steps. A lost conjugation or a wrong
// rotation would still converge on an easy problem, but not as fast as that.
TYPED_TEST(IterativeSolve, EndsAfterAsManyStepsAsUnknowns) {
  using T = TypeParam;
  const Watch watch;
  const int n = 5;
  for (const Method method : kMethods) {
    Random random(3);
    const Dense g = RandomDense<T>(n, n, random) + Dense::Identity(n);
    const Dense dense = method == Method::kCG ? Adjoint(g) * g + Dense::Identity(n) : g;
    Triplets a = {n, n};
    // k runs down the columns: k = 7 is row 2, column 1.
    for (int k = 0; k < n * n; ++k) a.add(k % n, k / n, dense(k % n, k / n));
    Panel<T> B(RandomDense<T>(n, 2, random)), X(Dense(n, 2));
    // Room for n + 1 vectors rules out restarts and truncation. A tolerance of -1 cannot be met,
    // so the limit of n steps decides, and the backward error is checked instead of the status.
    SolvePlainly(method, {.vectorCount = n + 1, .iterationLimit = n, .relTolerance = -1},
                 Sparse<T>(a).matrix(), B.matrix(), X.matrix());
    EXPECT_LT(BackwardError(a, X.value(), B.value()), 100 * kEpsilon<T>) << int(method);
  }
}

TYPED_TEST(IterativeSolve, KeepsSolvedColumnsWhileTheOthersGoOn) {
  using T = TypeParam;
  const Watch watch;
  // Six distinct eigenvalues, so a general right-hand side needs up to six steps, while the others
  // are finished much earlier.
  const Triplets a = Diagonal({1, 2, 4, 8, 16, 32});
  // Zero; solved by the guess; an eigenvector, which exhausts its Krylov space at once; general.
  Dense solution(6, 4), guess(6, 4);
  // Columns 1 and 3 have the same solution, 1 to 6, but only column 1 also has it as its guess.
  for (int i = 0; i < 6; ++i) solution(i, 1) = guess(i, 1) = solution(i, 3) = i + 1;
  // The right-hand side of this column is 4 * 3 = 12 in row 2 and zero elsewhere, a multiple of
  // one unit vector. One step solves it, and going on would divide by the zero length of the next
  // vector.
  solution(2, 2) = 3;
  // FGMRES is left out because this solve passes no preconditioner.
  for (const Method method : {Method::kCG, Method::kDQGMRES, Method::kGMRES, Method::kLSMR}) {
    SCOPED_TRACE(int(method));
    Panel<T> B(a * solution), X(guess);
    const Settings settings = {.vectorCount = 3, .relTolerance = 10 * kEpsilon<T>};
    EXPECT_EQ(NorvSolve(Make(method, settings), OperatorOf<T>(a), B.matrix(), X.matrix()),
              NorvIterationAllConverged);
    EXPECT_LT(RelativeError(X.value(), solution), 1e4 * kEpsilon<T>);
    EXPECT_EQ(ColumnLength(X.value(), 0), 0);
    // The guess is already exact, so any later update to this column would show as a difference.
    // LSMR is exempt, since its progress is not measured from the guess.
    if (method != Method::kLSMR) {
      EXPECT_EQ(ColumnLength(X.value() - guess, 1), 0);
    }
  }
}

TYPED_TEST(IterativeSolve, NeverClaimsToSolveWhatCannotBeSolved) {
  using T = TypeParam;
  const Watch watch;
  // The right-hand side is first, followed by ones, so that a zero in the last diagonal place
  // makes the equation 0 = 1.
  const auto solve = [](Method method, const Triplets& a, Number first) {
    Dense b(a.rows, 1);
    for (int i = 0; i < a.rows; ++i) b(i, 0) = i == 0 ? first : 1;
    Panel<T> B(b), X(Dense(a.rows, 1));
    const int status =
        SolvePlainly(method, {.iterationLimit = 40}, Sparse<T>(a).matrix(), B.matrix(), X.matrix());
    return std::pair(status, X.value());
  };
  for (const Method method : kMethods) {
    SCOPED_TRACE(int(method));
    // Comparisons with NaN are false, so a stopping test written the wrong way round would take
    // NaN for convergence. Bad values are tried in b and in the matrix.
    for (const double bad : {NAN, INFINITY}) {
      EXPECT_EQ(solve(method, Diagonal({1, 2}), bad).first, NorvIterationLimitReached);
      EXPECT_EQ(solve(method, Diagonal({bad, 2}), 1).first, NorvIterationLimitReached);
    }
    // Every element of b is finite, but its norm is not.
    const double largest = std::numeric_limits<NorvReal<T>>::max();
    // Two elements of the largest finite size have the norm sqrt(2) times that, which overflows to
    // infinity.
    Panel<T> B(largest * ToDense({2, 1, {{0, 0, 1}, {1, 0, 1}}})), X(Dense(2, 1));
    EXPECT_EQ(
        SolvePlainly(method, {}, Sparse<T>(Diagonal({1, 2})).matrix(), B.matrix(), X.matrix()),
        NorvIterationLimitReached);

    // What follows is singular and inconsistent, which LSMR may rightly solve in the least-squares
    // sense.
    if (method == Method::kLSMR) continue;
    // The first product is already zero, so there is no step to take and X must stay exactly zero.
    EXPECT_EQ(solve(method, Diagonal({0, 0}), 1),
              std::pair(int(NorvIterationLimitReached), Dense(2, 1)));
    // Here the breakdown is blurred by rounding.
    for (int first = 1; first < 20; ++first) {
      EXPECT_EQ(solve(method, Diagonal({1, 0}), first).first, NorvIterationLimitReached) << first;
      EXPECT_EQ(solve(method, Diagonal({3, 1, 0}), first).first, NorvIterationLimitReached)
          << first;
    }
  }
}

TYPED_TEST(IterativeSolve, CopesWithScalesWhoseSquaresLeaveTheRange) {
  using T = TypeParam;
  const Watch watch;
  // The square is the largest number to the power 1.4, which overflows, and that of 1 / huge
  // underflows. For float, huge is about 9e26 and its square about 9e53, far above 3.4e38.
  const double huge = std::pow(double(std::numeric_limits<NorvReal<T>>::max()), 0.7);
  for (const double scale : {huge, 1 / huge}) {
    for (const Method method : {Method::kDQGMRES, Method::kGMRES, Method::kLSMR}) {
      Random random(1);
      // The diagonal elements differ by a factor of 3 at most, so the scale is the only
      // difficulty.
      const Triplets a = Diagonal({scale, 2 * scale, 3 * scale});
      const Dense solution = RandomDense<T>(3, 1, random);
      Panel<T> B(a * solution), X(Dense(3, 1));
      EXPECT_EQ(NorvSolve(Make(method), Sparse<T>(a).matrix(), B.matrix(), X.matrix()),
                NorvIterationAllConverged);
      EXPECT_LT(RelativeError(X.value(), solution), 100 * kEpsilon<T>)
          << int(method) << " " << scale;
    }
  }
}

TYPED_TEST(IterativeSolve, StopsAtItsLimitWithTheLastIterate) {
  using T = TypeParam;
  const Watch watch;
  for (const Method method : kMethods) {
    SCOPED_TRACE(int(method));
    Random random(2);
    const Triplets a = WellConditioned<T>(method, 30, 30, random);
    Sparse<T> A(a);
    const Dense zero(30, 1);
    Panel<T> B(RandomDense<T>(30, 1, random)), X(zero);
    // The bool serves as the count: one message for most methods, and none for LSMR, which reaches
    // its limit silently.
    const std::vector<std::string> complaint(method != Method::kLSMR,
                                             "Exceeded maximum iteration limit.\n");

    // In the middle of a GMRES cycle.
    EXPECT_EQ(SolvePlainly(method, {.iterationLimit = 2}, A.matrix(), B.matrix(), X.matrix()),
              NorvIterationLimitReached);
    EXPECT_EQ(watch.takeMessages(), complaint);
    // Two steps must at least halve the residual, which shows that X received the iterate and was
    // not left at its starting value.
    EXPECT_LT(ColumnLength(B.value() - a * X.value(), 0), 0.5 * ColumnLength(B.value(), 0));

    // A negative limit allows no step, except in LSMR, where it stands for the default.
    const Dense last = X.value();
    EXPECT_EQ(SolvePlainly(method, {.iterationLimit = -5}, A.matrix(), B.matrix(), X.matrix()),
              method == Method::kLSMR ? NorvIterationAllConverged : NorvIterationLimitReached);
    EXPECT_EQ(watch.takeMessages(), complaint);
    // With no step allowed, X must keep the previous iterate bit for bit. LSMR does iterate, and
    // so must change it.
    EXPECT_EQ(X.value() == last, method != Method::kLSMR);

    // A tolerance that nothing meets, and then an absolute one that anything does.
    X = Panel<T>(zero);
    Settings settings = {.iterationLimit = 20, .relTolerance = -1};
    EXPECT_EQ(SolvePlainly(method, settings, A.matrix(), B.matrix(), X.matrix()),
              NorvIterationLimitReached);
    // The relative tolerance is still -1, so it is the absolute one alone that ends this solve.
    settings.absTolerance = 1e3;
    EXPECT_EQ(SolvePlainly(method, settings, A.matrix(), B.matrix(), X.matrix()),
              NorvIterationAllConverged);
    // The solve that met its limit left a message, which would otherwise turn up in the checks of
    // the next method.
    watch.takeMessages();
  }
}

TYPED_TEST(IterativeSolve, FlexibleGMRESToleratesAChangingPreconditioner) {
  using T = TypeParam;
  Random random(4);
  const Triplets a = WellConditioned<T>(Method::kFGMRES, 12, 12, random);
  // Each application scales by a new random factor from 0.1 to 10. Plain GMRES applies the
  // preconditioner once more to the combined basis, which is right only if it is constant; FGMRES
  // keeps the preconditioned vectors. The payload points to random, which must outlive the solve
  // and also supplies B.
  const NorvOpaquePreconditioner<T> erratic = {
      NorvPreconditionerUser, &random,
      [](void* payload, CBLAS_TRANSPOSE trans, DenseMatrix<T> X, DenseMatrix<T> Y) {
        // The solver passes 0 here, which is not a CBLAS value: CblasNoTrans is 111.
        EXPECT_EQ(int(trans), 0);
        Store(static_cast<Random*>(payload)->real(0.1, 10) * Meaning(X), Y);
      }};
  Panel<T> B(RandomDense<T>(12, 2, random)), X(Dense(12, 2));
  const Watch watch;
  // With 12 unknowns, 12 vectors and 12 steps leave room for one full cycle without a restart.
  EXPECT_EQ(NorvSolve(Make(Method::kFGMRES, {.vectorCount = 12, .iterationLimit = 12}),
                      OperatorOf<T>(a), B.matrix(), X.matrix(), erratic),
            NorvIterationAllConverged);
  EXPECT_LT(BackwardError(a, X.value(), B.value()), std::sqrt(kEpsilon<T>));
}

TYPED_TEST(IterativeSolve, DampedLSMRAgreesWithTheNormalEquations) {
  using T = TypeParam;
  Random random(5);
  // The wide shape has a null space, but damping makes the solution unique there too.
  for (const auto& [m, n] : {std::pair(25, 10), std::pair(10, 25)}) {
    for (const NorvStopRule rule : {NorvStopRuleResidual, NorvStopRuleLSMR}) {
      // The matrix is stored as n by m and viewed as its adjoint, so the solver sees m by n.
      Sparse<T> sparse(RandomTriplets<T>(n, m, 5, random));
      const NorvMatrix<T> A = Viewed(sparse.matrix(), View::kAdjoint);
      const Dense a = ToDense(Meaning(A));
      Panel<T> B(RandomDense<T>(m, 2, random)), X(n, 2);
      const NorvIterativeMethod method = NorvLSMR({.damping = 0.5,
                                                   .stopRule = rule,
                                                   .absTolerance = kEpsilon<T>,
                                                   .relTolerance = kEpsilon<T>});
      EXPECT_EQ(NorvSolve(method, A, B.matrix(), X.matrix()), NorvIterationAllConverged);
      const Dense expected =
          Solve(Adjoint(a) * a + 0.25 * Dense::Identity(n), Adjoint(a) * B.value());
      EXPECT_LT(RelativeError(X.value(), expected), 300 * kEpsilon<T>);
    }
  }
}

TYPED_TEST(IterativeSolve, LSMRWithoutAToleranceStaysOutOfTheNullSpace) {
  using T = TypeParam;
  for (int seed = 0; seed < 100; ++seed) {
    Random random(seed);
    Triplets a = {4, 8};
    // k runs down the columns of four rows: k = 13 is row 1, column 3.
    for (int k = 0; k < 32; ++k) a.add(k % 4, k / 4, random.integer(-2, 2));
    Panel<T> B(RandomDense<T>(4, 1, random)), X(8, 1);
    const NorvStopRule rule = seed % 2 ? NorvStopRuleLSMR : NorvStopRuleResidual;
    // The rank is at most 4, so most of the 100 steps could only add rounding errors. Those that
    // enter the null space would not change the residual, yet would lengthen X.
    NorvSolve(
        NorvLSMR({.vectorCount = 4, .stopRule = rule, .relTolerance = -1, .iterationLimit = 100}),
        Sparse<T>(a).matrix(), B.matrix(), X.matrix());
    // a^H (a a^H)^-1 b is the shortest of the many solutions, and the only one without a part in
    // the null space.
    const Dense shortest = Adjoint(a) * Solve(a * ToDense(Adjoint(a)), B.value());
    EXPECT_LT(RelativeError(X.value(), shortest), 100 * kEpsilon<T>) << seed;
  }
}

TEST(LSMRStopRule, TestsCompatibilityAndCondition) {
  // The condition number is 1e4, and the exact solution is 1, 10, 100, 1000, 10000.
  Sparse<double> A(Diagonal({1, 1e-1, 1e-2, 1e-3, 1e-4}));
  const auto solve = [&](NorvLSMROptions options) {
    double b[] = {1, 1, 1, 1, 1}, x[5];
    options.stopRule = NorvStopRuleLSMR;
    const int status = NorvSolve(NorvLSMR(options), A.matrix(), {5, b}, {5, x});
    // The last unknown is found late. Scaled by 1e-4 it rounds to 1 once it is resolved, and to 0
    // if the solver stopped before that.
    return std::pair(status, std::lround(x[4] * 1e-4));
  };
  EXPECT_EQ(solve({.rhsTolerance = 1e-6, .iterationLimit = 50}), std::pair(0, 1L));
  // So loose a tolerance is met early: the status is still 0, but the last unknown is missing.
  EXPECT_EQ(solve({.rhsTolerance = 0.7}), std::pair(0, 0L));
  // The cap of 50 lies far below 1e4, so the condition estimate stops the solve first, with the
  // status -2.
  EXPECT_EQ(solve({.rhsTolerance = 1e-6, .conditionCap = 50}), std::pair(-2, 0L));
}

// It handles a single unknown and overwrites y whatever the flag says.
void Twice(bool, CBLAS_TRANSPOSE, DenseVector_Double x, DenseVector_Double y) {
  y.values[0] = 2 * x.values[0];
}

TEST(IterativeOperator, IsAnyCallableAndIsNotCopied) {
  // The forwarding reference binds to the caller's own object, so state changed during a solve
  // remains visible afterwards.
  const auto solve = [](auto&& applyOperator) {
    double b = 6, x = 0;
    NorvSolve(NorvConjugateGradient(), applyOperator, DenseVector_Double{1, &b}, {1, &x});
    return x;
  };
  EXPECT_EQ(solve(Twice), 3);
  EXPECT_EQ(solve(&Twice), 3);
  EXPECT_EQ(solve(NorvVectorOperator_Double(Twice)), 3);
  // The factor counts the products, so a solver that worked on a copy would start again from 0 in
  // the second solve.
  auto growing = [factor = 0](bool, CBLAS_TRANSPOSE, auto x, auto y) mutable {
    y.values[0] = ++factor * x.values[0];
  };
  EXPECT_EQ(solve(growing), 3);  // One product for the residual, and one for the step.
  // The count goes on from 2: the residual takes factor 3, which x = 0 hides, and the step takes
  // factor 4, so x = 6 / 4.
  EXPECT_EQ(solve(growing), 1.5);

  const NorvOpaquePreconditioner_Double identity = {
      NorvPreconditionerUser, nullptr,
      [](void*, CBLAS_TRANSPOSE, DenseMatrix_Double X, DenseMatrix_Double Y) {
        *Y.values = *X.values;
      }};
  double b = 6, x = 0;
  // The bare function, the braced vectors and the user's preconditioner must all convert in one
  // call.
  EXPECT_EQ(NorvSolve(NorvGMRES(), Twice, {1, &b}, {1, &x}, identity), NorvIterationAllConverged);
  EXPECT_EQ(x, 3);
}

TEST_F(RealMatrices, IterativeMethodsConverge) {
  const Watch watch;
  for (const auto& [name, method] :
       {std::pair("nos5.mtx", Method::kCG), std::pair("orsirr_1.mtx", Method::kGMRES),
        std::pair("orsirr_1.mtx", Method::kDQGMRES), std::pair("well1033.mtx", Method::kLSMR)}) {
    SCOPED_TRACE(name);
    const auto A = Load<double>(name);
    const Triplets a = Meaning(*A);
    Random random(6);
    const Dense b = RandomDense<double>(a.rows, 1, random), zero(a.columns, 1);
    Panel<double> B(b), X(zero);
    // Jacobi relies on the diagonal, which means little in a least-squares problem, so LSMR scales
    // the columns instead.
    const NorvPreconditionerType type =
        method == Method::kLSMR ? NorvPreconditionerColumnScaling : NorvPreconditionerJacobi;
    EXPECT_EQ(NorvSolve(Make(method, {.vectorCount = 40, .iterationLimit = 20000}), *A, B.vector(),
                        X.vector(), type),
              NorvIterationAllConverged);
    // After many steps the residual that the solver tracks may drift from the true one, so the
    // true one is computed afresh and given a somewhat wider bound.
    EXPECT_LT(ColumnLength(ResidualOf(method, a, X.value(), b), 0),
              1e-7 * ColumnLength(ResidualOf(method, a, zero, b), 0));
  }
}

}  // namespace
}  // namespace norv::test
