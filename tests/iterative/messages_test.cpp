// What the iterative solvers say: their refusals and their progress lines.

#include "iterative/problems.h"

namespace norv::test {
namespace {

using Lines = std::vector<std::string>;

// The refusals must come before any work. The operator fails the test if it is called, and the
// vectors share one array of sevens that is checked at the end. The expected texts also fix which
// fault is named when a call has several.
TEST(IterativeRefusals, NameTheFaultAndTouchNothing) {
  const Watch watch;
  std::vector<double> values(64, 7);
  // The views overlap in the same storage, which does no harm as long as nothing is written.
  const auto dense = [&](int rows, int columns) {
    return DenseMatrix_Double{rows, columns, rows, {}, values.data()};
  };
  const auto vector = [&](int count) { return DenseVector_Double{count, values.data()}; };
  const auto never = [](bool, CBLAS_TRANSPOSE, auto, auto) { ADD_FAILURE(); };
  // Being transposed, tall acts as a 5 x 3 matrix.
  Sparse<double> empty(Triplets{0, 3}), square(Triplets{4, 4}, {}, 2),
      tall(Triplets{3, 5}, {.transposed = true});
  Sparse<double> lopsided(Triplets{5, 3}, {.kind = NorvSymmetric});
  const NorvMatrix_Double A = square.matrix();
  const DenseVector_Double v = vector(4);
  const DenseMatrix_Double V = dense(4, 1);
  const NorvIterativeMethod cg = Make(Method::kCG), flexible = Make(Method::kFGMRES);
  const NorvIterativeMethod negative = Make(Method::kGMRES, {.vectorCount = -2});
  const std::string needsPreconditioner =
      "FGMRES requires a preconditioner.\nIf no preconditioner is available, use GMRES or DQGMRES "
      "instead.\n";

  // Returns the message, so that one line checks both the status and the text.
  const auto refused = [&](NorvIterationStatus status) {
    EXPECT_EQ(status, NorvIterationBadArgument);
    return watch.takeMessage();
  };
  EXPECT_EQ(refused(NorvSolve(cg, empty.matrix(), v, v)), "Bad matrix dimensions 0x3\n");
  EXPECT_EQ(refused(NorvSolve(cg, A, dense(4, 2), V)),
            "Dimensions of X (4x1) and B (4x2) do not match.");
  EXPECT_EQ(refused(NorvSolve(cg, A, v, vector(2))),
            "Dimensions of A (4x4) and X (2x1) do not match.");
  EXPECT_EQ(refused(NorvSolve(cg, A, vector(0), v)),
            "Dimensions of A (4x4) and B (0x1) do not match.");
  // The vectors fit this 5 x 3 matrix, so the dimension checks pass; it is CG that needs equal
  // counts.
  EXPECT_EQ(refused(NorvSolve(cg, tall.matrix(), vector(5), vector(3))),
            "Counts of X (3) and B (5) do not match.");
  // The vectors are those of the call before, yet the type is named and not the counts: it is
  // checked first.
  EXPECT_EQ(refused(NorvSolve(cg, tall.matrix(), vector(5), vector(3), NorvPreconditionerUser)),
            "Invalid preconditioner type for this call: for no preconditioner, omit the parameter. "
            "User-supplied preconditioners must supply apply() method.");
  EXPECT_EQ(refused(NorvSolve(cg, A, v, v, 4)),
            "type (4) is not a valid NorvPreconditionerType.\n");
  // LSMR accepts a rectangular matrix, so the call gets as far as the check of its kind.
  EXPECT_EQ(refused(NorvSolve(Make(Method::kLSMR), lopsided.matrix(), vector(5), vector(3),
                              NorvPreconditionerColumnScaling)),
            "attributes.kind must be NorvOrdinary if matrix is not square.\n");
  EXPECT_EQ(refused(NorvSolve(cg, A, v, v, NorvOpaquePreconditioner_Double{})),
            "preconditioner.apply must not be NULL.\n");
  // An operator carries no dimensions, so X and B can be checked only by themselves and against
  // each other.
  EXPECT_EQ(refused(NorvSolve(cg, never, V, dense(0, 1))), "Bad dimensions for X (0x1)\n");
  EXPECT_EQ(refused(NorvSolve(cg, never, dense(4, 0), V)), "Bad dimensions for B (4x0)\n");
  EXPECT_EQ(refused(NorvSolve(cg, never, dense(3, 1), V)),
            "Dimensions of X (4x1) and B (3x1) do not match.");
  EXPECT_EQ(refused(NorvSolve(cg, never, v, vector(0))), "Bad dimension for x (0x1)\n");
  EXPECT_EQ(refused(NorvSolve(cg, never, vector(0), v)), "Bad dimensions for b (0x1)\n");
  EXPECT_EQ(refused(NorvSolve(cg, never, vector(3), v)), "Counts of X (4) and B (3) do not match.");
  EXPECT_EQ(refused(NorvSolve(flexible, never, v, v)), needsPreconditioner);
  EXPECT_EQ(refused(NorvSolve(negative, never, v, v)), "vectorCount (-2) must not be negative.\n");
  // This method and the next are not built by Make, so they name their own errorHandler. Without
  // one an error can stop the process, as the death test below shows.
  EXPECT_EQ(refused(NorvSolve(NorvGMRES({.errorHandler = Watch::RecordMessage, .gmresKind = 3}),
                              never, v, v)),
            "gmresKind (3) is not a valid NorvGMRESKind.\n");
  EXPECT_EQ(refused(NorvSolve(NorvLSMR({.errorHandler = Watch::RecordMessage, .stopRule = 2}),
                              never, v, v)),
            "stopRule (2) is not a valid NorvStopRule.\n");

  // The state size overflows to SIZE_MAX, which reads as -1 when printed as a signed number. The
  // status is that of a failed allocation, so refused() does not fit here.
  EXPECT_EQ(NorvSolve(Make(Method::kGMRES, {.vectorCount = INT32_MAX}), never, v, v),
            NorvIterationAllocationFailed);
  EXPECT_EQ(watch.takeMessage(), "Failed to allocate workspace of size -1.\n");

  const auto step = [&](NorvIterativeMethod method, auto B, auto R, auto X,
                        auto... preconditioner) {
    // NorvIterate returns no status, so the message is the evidence. The flags and the state are
    // null, which means a refusal has to come before either is used.
    NorvIterate(method, 0, nullptr, nullptr, never, B, R, X, preconditioner...);
    return watch.takeMessage();
  };
  EXPECT_EQ(step(cg, V, V, dense(0, 4)), "Invalid size for X (0x4).");
  EXPECT_EQ(step(cg, dense(4, 0), V, V), "Invalid size for B (4x0).");
  EXPECT_EQ(step(cg, V, dense(0, 1), V), "Invalid size for R (0x1).");
  // Five rows in R would be allowed for four in B; here the column counts 3, 1 and 1 disagree.
  EXPECT_EQ(step(cg, V, dense(5, 1), dense(4, 3)),
            "Sizes of X (4x3), B (4x1) and R (5x1) are inconsistent.");
  // R may be longer than B but not shorter, and 3 is less than 4.
  EXPECT_EQ(
      step(cg, V, dense(3, 1), V),
      "Sizes of residual matrix R(3x1) must be at least as large as right-hand side B (4x1).");
  EXPECT_EQ(step(cg, V, V, dense(5, 1)), "Dimensions of X (5x1) and B (4x1) do not match.");
  EXPECT_EQ(step(cg, V, V, V, NorvOpaquePreconditioner_Double{}),
            "preconditioner.apply must not be NULL.\n");
  EXPECT_EQ(step(flexible, V, V, V), needsPreconditioner);
  EXPECT_EQ(step(negative, V, V, V), "vectorCount (-2) must not be negative.\n");
  // Last, the shared array still holds its 64 sevens.
  EXPECT_EQ(values, std::vector<double>(64, 7));
}

// With two distinct eigenvalues and both present in b, CG needs two steps, so a limit of one is
// exceeded.
TEST(IterativeDeathTest, ReachingTheLimitWithoutAHandlerStops) {
  double b[] = {1, 1}, x[] = {0, 0};
  Sparse<double> A(Diagonal({1, 2}));
  EXPECT_STOPS(NorvSolve(NorvConjugateGradient({.iterationLimit = 1}), A.matrix(), {2, b}, {2, x}),
               "Exceeded maximum iteration limit.\n");
}

// The lines of a solve with a right-hand side of ones.
Lines ProgressOf(Method method, const Triplets& a, Settings settings = {}) {
  // The handler is a lambda without captures, so it can reach the lines only through a static
  // variable.
  static Lines lines;
  const Watch watch;
  settings.statusHandler = [](const char* line) { lines.push_back(line); };
  std::vector<double> b(a.rows, 1), x(a.columns);
  NorvSolve(Make(method, settings), Sparse<double>(a).matrix(), {a.rows, b.data()},
            {a.columns, x.data()});
  // Hands over the lines and leaves the static vector empty for the next call.
  return std::exchange(lines, {});
}

TEST(IterativeProgress, LinesHaveTheirFormats) {
  const Triplets a = Diagonal({1, 3});
  const Settings loose = {.relTolerance = 0.6};
  // CG starts at |b| = sqrt(2) = 1.41. Its step length is 2 / 4 = 0.5, which leaves the residual
  // (0.5, -0.5) of length 0.707. That is half the start and below 0.6 of it, so the solve ends
  // after one step.
  EXPECT_EQ(ProgressOf(Method::kCG, a, loose),
            (Lines{"   Itr   ||r[0]||_2\n", "    0     1.41e+00\n", "    1     7.07e-01\n"}));
  // GMRES minimises the residual instead: step 4 / 10 = 0.4 leaves (0.6, -0.2), of length 0.632.
  // It prints no heading.
  EXPECT_EQ(ProgressOf(Method::kGMRES, a, loose),
            (Lines{"    0     1.41e+00\n", "    1     6.32e-01\n"}));
  // Here A'b = (1, 3) has length 3.16. The step along it is 82 / 730 = 0.1123, the first component
  // of the solution, and reduces A'r to 0.888. The ratio 0.888 / 3.16 = 0.281 is the Compatible
  // column. The opening line and the first step both carry the number 0.
  EXPECT_EQ(ProgressOf(Method::kLSMR, a, loose),
            (Lines{"\n   Itn       y(1)           norm rbar    Abar'rbar Compatible    LS    norm "
                   "Abar cond Abar\n",
                   "     0  0.000000000e+00+  0.000000000e+00i  1.414213562e+00  3.16e+00  "
                   "1.00e+00  1.58e+00\n",
                   "     0  1.123287671e-01+  0.000000000e+00i  8.877388779e-01  8.88e-01  "
                   "2.81e-01  3.49e-01  2.86e+00  1.00e+00\n"}));
}

TEST(IterativeProgress, LinesThinOutAfterTheFirstPeriod) {
  std::vector<Number> spread;
  // The eigenvalues run from 1 to 40000, so the solves do not converge before the steps expected
  // below.
  for (int i = 1; i <= 200; ++i) spread.push_back(i * i);
  const auto numbers = [&](Method method, int limit, int headers) {
    const Lines lines = ProgressOf(method, Diagonal(spread), {.iterationLimit = limit});
    std::vector<int> result;
    // The heading is skipped because std::stoi throws on a line without a leading number.
    for (size_t i = headers; i < lines.size(); ++i) result.push_back(std::stoi(lines[i]));
    return result;
  };
  // After step 10 only multiples of ten appear.
  EXPECT_EQ(numbers(Method::kCG, 0, 1),
            (std::vector{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
  // The period is 4 here, and the limit of 16 gets no line of its own: the last one is 12.
  EXPECT_EQ(numbers(Method::kDQGMRES, 16, 0), (std::vector{0, 1, 2, 3, 4, 8, 12}));
  EXPECT_EQ(numbers(Method::kLSMR, 30, 1), (std::vector{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20}));
}

}  // namespace
}  // namespace norv::test
