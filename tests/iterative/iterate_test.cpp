// The step-by-step interface, and the sizes of its states.

#include "iterative/problems.h"

namespace norv::test {
namespace {

// Drives NorvIterate one step at a time through Stepper and compares the result with NorvSolve,
// with known solutions or with norms computed directly. Steps count up from 0 with the same state
// throughout, and a final step(-1) completes the answer. Between steps the returned R holds
// measures of progress that the caller uses to set the converged flags; after the final one it
// holds the residuals. The last test checks the size of the state alone.
Dense Padded(const Dense& a, int extraRows) {
  Dense result(a.rows() + extraRows, a.columns());
  for (int j = 0; j < a.columns(); ++j) {
    for (int i = 0; i < a.rows(); ++i) result(i, j) = a(i, j);
  }
  return result;
}

// A caller's side of NorvIterate, from X = 0, with a state of exactly the stated size.
template <typename T>
struct Stepper {
  // The matrix is kept by reference and the preconditioner by pointer, so both must outlive the
  // Stepper. B and R get unusual layouts to exercise strides and transposition. With extraRows, R
  // has more rows than B, which NorvIterate allows.
  Stepper(NorvIterativeMethod chosen, const Triplets& matrix, const Dense& b,
          const NorvOpaquePreconditioner<T>* m = nullptr, int extraRows = 0)
      : method(chosen),
        a(matrix),
        preconditioner(m),
        B(b, Layout::kStrided),
        R(Padded(b, extraRows), Layout::kTransposed),
        X(Dense(a.columns, b.columns())),
        state(StateSize<T>(method, m, a.rows, a.columns, b.columns())) {}

  // Returns R.
  Dense step(int iteration) {
    // Without a preconditioner the overload that takes none is called, as a null one cannot be
    // passed by reference.
    if (preconditioner) {
      NorvIterate(method, iteration, converged, state.data(), OperatorOf<T>(a), B.matrix(),
                  R.matrix(), X.matrix(), *preconditioner);
    } else {
      NorvIterate(method, iteration, converged, state.data(), OperatorOf<T>(a), B.matrix(),
                  R.matrix(), X.matrix());
    }
    return R.value();
  }

  NorvIterativeMethod method;
  const Triplets& a;
  const NorvOpaquePreconditioner<T>* preconditioner;
  Panel<T> B, R, X;
  Buffer state;
  // There is room for three right-hand sides, as many as these tests use at once. The flags start
  // out false and last from step to step.
  bool converged[3] = {};
};

NORV_TYPED_SUITE(Iterate);

TYPED_TEST(Iterate, ByHandGivesTheAnswerOfTheOneCallSolve) {
  using T = TypeParam;
  const Watch watch;
  for (int seed = 0; seed < 12; ++seed) {
    for (const Method method : kMethods) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", method " << int(method));
      Random random(seed);
      const int n = seed < 2 ? 1 : random.integer(2, 20);
      // LSMR also takes rectangular matrices; the other methods get a square one.
      const int m = method == Method::kLSMR ? random.integer(1, 20) : n;
      const Triplets a = WellConditioned<T>(method, m, n, random);
      // The columns differ in size, and so meet an absolute tolerance at different steps.
      const Dense b = RandomDense<T>(m, 3, random) * ToDense(Diagonal({1, 0x1p-6, 4}));
      const double tolerance = std::sqrt(kEpsilon<T>);
      // The relative tolerance is switched off, so that NorvSolve stops by the absolute rule that
      // the loop below applies by hand.
      const NorvIterativeMethod chosen = Make(
          method,
          {.vectorCount = random.integer(0, 3), .absTolerance = tolerance, .relTolerance = -1});
      const auto jacobi = NorvCreatePreconditioner(NorvPreconditionerJacobi, Sparse<T>(a).matrix());
      // FGMRES refuses to run without a preconditioner, so it has one for even seeds too.
      const bool preconditioned = seed % 2 || method == Method::kFGMRES;

      Stepper<T> stepper(chosen, a, b, preconditioned ? &jacobi : nullptr, seed % 3);
      for (int iteration = 0; std::ranges::count(stepper.converged, false) > 0; ++iteration) {
        ASSERT_LT(iteration, 400);
        const Dense r = stepper.step(iteration);
        // Row 0 of R holds the residual measure of each column while iterating. The |= keeps a
        // column converged even if its measure rises again.
        for (int j = 0; j < 3; ++j) stepper.converged[j] |= std::abs(r(0, j)) < tolerance;
      }
      // Now R holds residual vectors, and X can be compared with the one-call answer.
      const Dense r = stepper.step(-1);
      const Dense residual = b - a * stepper.X.value();
      for (int i = 0; i < m; ++i) EXPECT_LT(std::abs(r(i, 2) - residual(i, 2)), 200 * kEpsilon<T>);

      Panel<T> B(b), X(Dense(n, 3));
      EXPECT_EQ(preconditioned ? NorvSolve(chosen, OperatorOf<T>(a), B.matrix(), X.matrix(), jacobi)
                               : NorvSolve(chosen, OperatorOf<T>(a), B.matrix(), X.matrix()),
                NorvIterationAllConverged);
      EXPECT_LT(RelativeError(stepper.X.value(), X.value()), 100 * kEpsilon<T>);
      // The stepper points at jacobi and NorvSolve uses it as well, so it is released only after
      // both are done.
      NorvCleanup(jacobi);
    }
  }
}

TYPED_TEST(Iterate, KeepsItsAnswerLongAfterTheKrylovSpaceIsExhausted) {
  using T = TypeParam;
  for (const Method method : {Method::kCG, Method::kDQGMRES, Method::kGMRES, Method::kLSMR}) {
    for (int seed = 0; seed < 12; ++seed) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", method " << int(method));
      Random random(seed);
      // The third entry is at least 3, so there are two distinct eigenvalues and the Krylov space
      // has at most two dimensions. The 100 steps run far beyond it with no column marked
      // converged, where a division by a vanished norm would give a NaN.
      const Triplets a = Diagonal({2, 2, double(random.integer(3, 9))});
      Dense solution(3, 3);  // An eigenvector, a general column, and zero.
      solution(0, 0) = 1;
      for (int i = 0; i < 3; ++i) solution(i, 1) = random.integer(1, 7);

      Stepper<T> stepper(Make(method, {.vectorCount = seed < 3 ? seed : 16}), a, a * solution);
      for (int iteration = 0; iteration < 100; ++iteration)
        ASSERT_TRUE(std::isfinite(Norm(stepper.step(iteration))));
      stepper.step(-1);
      EXPECT_LT(RelativeError(stepper.X.value(), solution), 100 * kEpsilon<T>);
    }
  }
}

TYPED_TEST(Iterate, LSMREstimatesTheNormsOfTheDampedProblem) {
  using T = TypeParam;
  Random random(7);
  Triplets a = WellConditioned<T>(Method::kLSMR, 9, 6, random);
  // The added row is empty. A right-hand side that is nonzero just there, like column 1 of b, is
  // orthogonal to the range, and its solution is zero.
  ++a.rows;
  Dense b = RandomDense<T>(10, 2, random);
  for (int i = 0; i < 9; ++i) b(i, 1) = 0;  // Orthogonal to the range of A.

  Stepper<T> stepper(NorvLSMR({.damping = 2}), a, b);
  for (int iteration = 0; iteration < 3; ++iteration) {
    const Dense measures = stepper.step(iteration);
    const Dense x = stepper.X.value(), r = b - a * x;
    // With damping 2 the gradient is A'r - 4x and the damped residual has length sqrt(|r|^2 +
    // 4|x|^2). LSMR keeps X current, so both can be measured here without a final step.
    EXPECT_NEAR(measures(0, 0).real(), ColumnLength(Adjoint(a) * r - 4.0 * x, 0),
                1e3 * kEpsilon<T>);
    EXPECT_NEAR(measures(1, 0).real(), std::hypot(ColumnLength(r, 0), 2 * ColumnLength(x, 0)),
                100 * kEpsilon<T>);
    EXPECT_GT(measures(2, 0).real(), 5 * std::sqrt(iteration + 1));
    EXPECT_GE(measures(3, 0).real(), 1);
    // R started as a copy of b, so an unchanged row 4 shows that the measures take up just the
    // first four rows.
    EXPECT_EQ(measures(4, 0), b(4, 0));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(measures(i, 1), Number(i == 3 ? -1 : 0));
  }
}

TEST(IterativeStateSize, FollowsItsFormulasIn64Bits) {
  EXPECT_EQ(NorvGetStateSize_Double(NorvConjugateGradient(), false, 99, 10, 2), 336u);
  EXPECT_EQ(NorvGetStateSize_Complex_Float({.methodCode = 5}, true, 99, 10, 2), 496u);
  // For each right-hand side this needs 34 x 10 + 304 = 644 numbers, and 2 x 4 x 644 = 5152 bytes.
  // The 99 rows do not enter.
  EXPECT_EQ(NorvGetStateSize_Float(NorvGMRES(), true, 99, 10, 2), 5152u);
  EXPECT_EQ(NorvGetStateSize_Double(Make(Method::kGMRES), false, 99, 10, 2), 1592u);
  EXPECT_EQ(NorvGetStateSize_Double(Make(Method::kFGMRES), true, 99, 10, 2), 2232u);
  EXPECT_EQ(NorvGetStateSize_Float(NorvLSMR({.vectorCount = -1}), false, 7, 10, 2), 600u);
  EXPECT_EQ(NorvGetStateSize_Complex_Double(NorvLSMR({.vectorCount = 50}), true, 7, 10, 2), 4808u);

  // The same formula with 4 right-hand sides of 8-byte numbers gives the factor 32, and a result
  // far beyond 32 bits.
  EXPECT_EQ(NorvGetStateSize_Double(NorvGMRES(), false, 1, 1 << 30, 4),
            32 * (304 + (size_t{34} << 30)));
  // A size that overflows becomes SIZE_MAX instead of wrapping to a small number that could be
  // allocated.
  EXPECT_EQ(NorvGetStateSize_Double(NorvGMRES({.vectorCount = INT32_MAX}), false, 1, 1, 1),
            SIZE_MAX);
}

}  // namespace
}  // namespace norv::test
