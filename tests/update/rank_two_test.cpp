// Rank-two modifications, against the matrix that they stand for.

#include "support/callbacks.h"
#include "support/operands.h"

#include <norv/norv.h>

#include <vector>

namespace norv::test {
namespace {

// A random symmetric matrix, factored, and kept in step with the modifications of its state. Its
// diagonal dominates them all, and has both signs unless the type is Cholesky.
class Modified {
 public:
  // The state is given the address of base, so an object of this class must stay where it was
  // built. The matrix starts as a copy of original, which therefore has to be declared before it.
  Modified(NorvFactorizationType type, int n, int blockSize, Random& random, const Watch& watch)
      : original(RandomMatrix(n, type == NorvFactorizationLLT, random)), matrix(original) {
    Sparse<double> a(matrix, {.lowerTriangle = true, .kind = NorvSymmetric}, blockSize);
    base = NorvFactor(type, a.matrix(), watch.options(), DefaultNumericFactorOptions_Double);
    state = NorvRankTwoInitialNorvFactor(n, &base);
  }
  // The state goes first, while the factorization it points to still exists. A test may already
  // have cleaned the state up, so that call can come twice.
  ~Modified() {
    NorvRankTwoUpdateNorvCleanup(&state);
    NorvCleanup(base);
  }

  void modify(int j, std::vector<int> indices, std::vector<double> values) {
    NorvRankTwoUpdateNorvFactor(&state, matrix.rows, j, int(indices.size()), indices.data(),
                                values.data());
    // Mirrors the modification by subtracting the values from row j and from column j. For j = 1,
    // indices {0, 3} and values {2, -1}, entries (1, 0) and (0, 1) fall by 2, while (1, 3) and (3,
    // 1) rise by 1. If j is itself among the indices, the diagonal entry is hit twice and falls by
    // twice the value.
    for (size_t t = 0; t < indices.size(); ++t) {
      matrix.add(j, indices[t], -values[t]);
      matrix.add(indices[t], j, -values[t]);
    }
  }

  double backwardError(const Triplets& a, Random& random, Layout layout = Layout::kPacked) {
    const Dense b = RandomDense<double>(a.rows, random.integer(1, 3), random);
    Panel<double> xb(b, layout);
    NorvRankTwoUpdateNorvSolve(&state, xb.matrix());
    return BackwardError(a, xb.value(), b);
  }

  Triplets original;
  Triplets matrix;
  NorvOpaqueFactorization_Double base;
  NorvRankTwoState state;

 private:
  static Triplets RandomMatrix(int n, bool definite, Random& random) {
    Triplets a = RandomTriplets<double>(n, n, 2, random);
    // The loop runs over a copy because add changes the entries of a. An entry (2, 0) gains its
    // mirror at (0, 2), and one on the diagonal is doubled.
    for (const auto& [i, j, value] : Triplets(a).entries) a.add(j, i, value);
    for (int i = 0; i < n; ++i) a.add(i, i, definite || random.chance(0.5) ? 30 : -30);
    return a;
  }
};

constexpr double kTolerance = 50 * kEpsilon<double>;

TEST(RankTwo, StackedModificationsSolveTheModifiedMatrix) {
  const Watch watch;
  for (int seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    const int blockSize = random.integer(1, 2);
    const int n = blockSize * random.integer(1, 20);
    const NorvFactorizationType type = seed % 2 ? NorvFactorizationLLT : NorvFactorizationLDLTTPP;
    Modified problem(type, n, blockSize, random, watch);
    for (int step = 0; step < 9; ++step) {
      // The solve precedes the modification, so step 0 tests the bare factorization and step 8 a
      // stack of eight. The ninth modification is there only for the cleanup to drop.
      EXPECT_LT(problem.backwardError(problem.matrix, random, kLayouts[step % 3]), kTolerance);
      std::vector<int> indices = random.permutation(n);
      // Zero indices are a valid modification that changes nothing.
      indices.resize(random.integer(0, std::min(n, 4)));
      std::vector<double> values(indices.size());
      for (double& value : values) value = random.real(-2, 2);
      const bool changesDiagonal = !indices.empty() && random.chance(0.3);
      problem.modify(changesDiagonal ? indices[0] : random.integer(0, n - 1), indices, values);
    }
    // Cleaning up drops the modifications but not the factorization, so the same state must then
    // solve the original matrix.
    NorvRankTwoUpdateNorvCleanup(&problem.state);
    EXPECT_LT(problem.backwardError(problem.original, random), kTolerance);
    EXPECT_TRUE(watch.takeMessages().empty());
  }
}

TEST(RankTwo, RecordsNothingOfARefusedModification) {
  const Watch watch;
  Random random(1);
  Modified problem(NorvFactorizationLLT, 4, 1, random, watch);
  problem.modify(1, {0, 3}, {2, -1});

  // Calls the library directly, not through modify, so problem.matrix keeps only the modification
  // accepted above. The value 5 would spoil the last solve if a refused call had been recorded.
  const auto refusal = [&](int n, int j, int k, std::vector<int> indices) {
    const double values[] = {0, 5};
    NorvRankTwoUpdateNorvFactor(&problem.state, n, j, k, indices.data(), values);
    return watch.takeMessage();
  };
  EXPECT_EQ(refusal(3, 0, 2, {0, 1}), "n (3) is not the order of the factorized matrix (4x4).\n");
  EXPECT_EQ(refusal(4, -1, 2, {0, 1}), "j (-1) must lie between 0 and 3.\n");
  EXPECT_EQ(refusal(4, 4, 2, {0, 1}), "j (4) must lie between 0 and 3.\n");
  EXPECT_EQ(refusal(4, 0, -1, {}), "k (-1) must lie between 0 and 4.\n");
  EXPECT_EQ(refusal(4, 0, 2, {-1, 1}), "indices[0] (-1) must lie between 0 and 3.\n");
  EXPECT_EQ(refusal(4, 0, 2, {0, 4}), "indices[1] (4) must lie between 0 and 3.\n");
  EXPECT_EQ(refusal(4, 0, 2, {2, 2}), "indices[1] (2) repeats an earlier index.\n");
  watch.refuseAfter(0);
  EXPECT_TRUE(refusal(4, 0, 2, {0, 1}).starts_with("Failed to allocate workspace of size"));

  EXPECT_LT(problem.backwardError(problem.matrix, random), kTolerance);
}

TEST(RankTwo, AFailedSolveLeavesTheRightHandSidesAlone) {
  const Watch watch;
  Random random(2);
  Modified problem(NorvFactorizationLLT, 4, 1, random, watch);
  problem.modify(1, {0, 3}, {2, -1});

  const auto refusal = [&](int rows, int columns) {
    const Dense b = RandomDense<double>(rows, columns, random);
    Panel<double> xb(b);
    NorvRankTwoUpdateNorvSolve(&problem.state, xb.matrix());
    // The solve works in place, so b is kept apart to show that a refusal wrote nothing, not even
    // part of a result.
    EXPECT_TRUE(xb.value() == b);
    return watch.takeMessage();
  };
  EXPECT_EQ(refusal(4, 0), "XB (4x0) must represent at least one right-hand side.\n");
  EXPECT_EQ(refusal(5, 1),
            "XB (5x1) is not consistent with largest dimension of matrix factorization Factored "
            "(4).\n");
  watch.refuseAfter(0);
  EXPECT_TRUE(refusal(4, 2).starts_with("Failed to allocate workspace of size"));
  // The state reads base through its pointer, so this change is seen by the next solve.
  problem.base.statusCode = NorvStatusIncomplete;
  EXPECT_EQ(refusal(4, 1), "Factored does not hold a completed matrix factorization.\n");
}

TEST(RankTwoDeathTest, StopsWithoutAnAnalysisToTakeAHandlerFrom) {
  const NorvOpaqueFactorization_Double empty;
  // Making a state from an empty factorization does not stop the process; the solve and the
  // modification do.
  NorvRankTwoState state = NorvRankTwoInitialNorvFactor(1, &empty);
  const char* const message = "Factored does not hold a completed matrix factorization";
  EXPECT_DEATH(NorvRankTwoUpdateNorvSolve(&state, {}), message);
  EXPECT_DEATH(NorvRankTwoUpdateNorvFactor(&state, 1, 0, 0, nullptr, nullptr), message);
}

}  // namespace
}  // namespace norv::test
