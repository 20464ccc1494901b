// LU is judged by its residuals: random systems through every option and view, then real ones.

#include "lu/problems.h"
#include "support/real_matrices.h"

namespace norv::test {
namespace {

NORV_TYPED_SUITE(LUSolve);

constexpr int kSeeds = 150;

// A well-conditioned pattern that the type can factor, with random options to do it by.
template <typename T>
class RandomCase {
 public:
  // Draws everything from `random`, so a seed reproduces its case. The options point into this
  // object's own vectors: it must outlive their use, and a copy's options would still point into
  // the object copied.
  RandomCase(NorvFactorizationType type, const Watch& watch, Random& random)
      : symbolicOptions(watch.options()),
        random_(random),
        blockSize_(random.chance(0.6) ? 1 : random.integer(2, 3)) {
    // Limits the order to 75, or to 300 in one case of ten. With blocks of 3 that is 25 or 100
    // blocks.
    const int blocks = random.integer(1, (random.chance(0.1) ? 300 : 75) / blockSize_);
    const int n = blocks * blockSize_;
    pattern_ = RandomPattern(n, random);
    // How far the dominant entry may lie from the diagonal, by type: not at all without pivoting,
    // within its block for local pivoting, and farther for threshold pivoting. With blocks of 3,
    // local pivoting finds the strong row of column 4 among rows 3 to 5. The lookup relies on the
    // three types having consecutive values in this order.
    const int spans[] = {1, blockSize_, random.chance(0.5) ? n : random.integer(2, 6)};
    strongRow_ = ShuffledRuns(n, spans[type - NorvFactorizationLUNoPivoting], random);

    symbolicOptions.orderMethod = NorvOrderMethod(random.integer(0, NorvOrderMethodMETIS));
    symbolicOptions.flags = random.chance(0.3) ? NorvFlag{NorvFlagNoAmalgamation} : 0;
    // Under the user's order the diagonal stays stored; the other methods must also cope with a
    // diagonal that has gaps.
    if (symbolicOptions.orderMethod != NorvOrderMethodUser) {
      storeDiagonal_ = random.chance(0.7);
    } else if (random.chance(0.7)) {
      const std::vector<int32_t> positions =
          ShuffledRuns(blocks, random.integer(1, blocks), random);
      // Two copies of one permutation, which counts blocks and not scalar rows.
      for (int copy = 0; copy < 2; ++copy)
        ordering_.insert(ordering_.end(), positions.begin(), positions.end());
      symbolicOptions.ordering = ordering_.data();
    }

    const double thresholds[] = {0.1, 0.5, 1};
    numericOptions.pivotThreshold = thresholds[random.integer(0, 2)];
    numericOptions.scalingMode = NorvScalingMode(random.integer(0, NorvScalingModeEquilibrate));
    // Enough for one factor per row and one per column.
    for (int i = 0; i < 2 * n; ++i) scaleFactors_.push_back(NorvReal<T>(random.real(0.5, 2)));
    numericOptions.scaleFactors = scaleFactors_.data();
  }

  // Fresh values every time, always in the same arrangement.
  Sparse<T> next() {
    // The pattern and the strong rows stay fixed while the values are drawn anew.
    Sparse<T> a(DominatedBy<T>(strongRow_, pattern_, random_, storeDiagonal_), {}, blockSize_);
    // A new generator with the same seed each time repeats the shuffle, so the matrix fits the
    // analysis of the first one when it is used to refactor.
    Random arrangement(1);
    a.shuffleColumns(arrangement);
    return a;
  }

  NorvSymbolicFactorOptions symbolicOptions;
  NorvNumericFactorOptions numericOptions = DefaultNumericFactorOptions<T>;

 private:
  // Shared with the test, whose own draws therefore influence the values that next() returns.
  Random& random_;
  int blockSize_;
  bool storeDiagonal_ = true;
  Triplets pattern_ = {};
  std::vector<int32_t> strongRow_;
  std::vector<int32_t> ordering_;
  std::vector<NorvReal<T>> scaleFactors_;
};

TYPED_TEST(LUSolve, RandomSystemsThroughEveryViewAndAfterRefactoring) {
  using T = TypeParam;
  for (int seed = 0; seed < kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    const Watch watch;
    Random random(seed);
    // Seeds 0 and 1 modulo 5 take the first two types, and the other three remainders take
    // threshold pivoting.
    const NorvFactorizationType type = kLUTypes[std::min(seed % 5, 2)];
    RandomCase<T> problem(type, watch, random);
    Sparse<T> a = problem.next();
    Factored<T> lu(NorvFactor(type, a.matrix(), problem.symbolicOptions, problem.numericOptions));
    // A lower threshold lets the elements grow more.
    const double allowed = 10 / std::pow(problem.numericOptions.pivotThreshold, 2);

    // Each round checks one view and the plain factorization against the current values, then
    // refactors for the next round. The bound is 1000 for threshold 0.1 and 10 for threshold 1.
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(lu.statusCode, NorvStatusSuccess) << watch.takeMessage();
      const View view = kViews[round];
      EXPECT_LT(lu.viewed(view).errorOn(Viewed(Meaning(a.matrix()), view), random), allowed);
      EXPECT_LT(lu.errorOn(Meaning(a.matrix()), random), allowed);
      a = problem.next();
      NorvRefactor<T>(a.matrix(), &lu);
    }
  }
}

TYPED_TEST(LUSolve, TransposedArgumentsStandForTheirSystems) {
  using T = TypeParam;
  const Watch watch;
  Random random(7);
  Sparse<T> a(DominatedBy<T>(random.permutation(24), RandomPattern(24, random), random), {}, 2);
  for (const View first : {View::kTranspose, View::kAdjoint}) {
    // The analysis must see the structure as the view presents it, since the numeric step below
    // gets the same view.
    const NorvOpaqueSymbolicFactorization analysis =
        NorvFactor(NorvFactorizationLUAuto, Viewed(a.matrix(), first).structure, watch.options());
    // The stated sizes are for real elements, so complex ones need twice as much; the epsilon
    // tells double from single precision.
    Buffer storage((NorvIsComplex<T> ? 2 : 1) *
                   (kEpsilon<T> < 1e-10 ? analysis.factorBytesDouble : analysis.factorBytesSingle));
    // The factor lives in `storage`, which is declared first and so is destroyed after `lu`.
    Factored<T> lu(NorvFactor(analysis, Viewed(a.matrix(), first), DefaultNumericFactorOptions<T>,
                              storage.data(), nullptr));
    // Released before the first solve: the factorization has to keep what it needs of the
    // analysis.
    NorvCleanup(analysis);
    // Taken before the refactoring and checked after it, so the view has to follow the new values
    // rather than keep the old.
    const Factored<T> undone = lu.viewed(first);
    EXPECT_LT(lu.errorOn(Meaning(Viewed(a.matrix(), first)), random), 1000);

    // Refactors with both views, so the argument's orientation once differs from that of the first
    // factorization and once agrees with it.
    for (const View later : {View::kAdjoint, View::kTranspose}) {
      NorvRefactor<T>(Viewed(a.matrix(), later), &lu);
      const Triplets meant = Meaning(Viewed(a.matrix(), later));
      EXPECT_LT(lu.errorOn(meant, random), 1000);
      EXPECT_LT(undone.errorOn(Viewed(meant, first), random), 1000);
    }
  }
}

TYPED_TEST(LUSolve, TheLaterOfRepeatedEntriesStaysAndStrayRowsAreSkipped) {
  using T = TypeParam;
  for (int seed = 0; seed < 20; ++seed) {
    const Watch watch;
    Random random(seed);
    const int n = 30;
    Sparse<T> clean(DominatedBy<T>(ShuffledRuns(n, 3, random), RandomPattern(n, random), random));
    Sparse<T> messy = clean;
    for (int j = 0; j < n; ++j) {
      // Rows -1 and n lie just outside the matrix on either side. Taken in, the 9 would disturb
      // the solution.
      messy.appendBlock(random.chance(0.5) ? -1 : n, j, {T(9)});
      for (int64_t k = clean.pointers[j]; k < clean.pointers[j + 1]; ++k) {
        if (random.chance(0.7)) continue;
        // Spoils the earlier copy and appends the right value behind it, so adding the two up or
        // keeping the first would show in the residual. Appending has moved the columns: if column
        // j starts at 10 in `clean` and at 13 in `messy`, entry 12 is now entry 15.
        messy.values[messy.pointers[j] + k - clean.pointers[j]] = T(9);
        messy.appendBlock(clean.rows[k], j, {clean.values[k]});
      }
    }
    NorvSymbolicFactorOptions options = watch.options();
    if (seed % 2) options.orderMethod = NorvOrderMethodUser;
    const Factored<T> lu(
        NorvFactor(NorvFactorizationLUAuto, messy.matrix(), options, {.pivotThreshold = 0.5}));
    ASSERT_EQ(lu.statusCode, NorvStatusSuccess) << seed;
    // Measured against the tidy matrix, which is what the untidy one must mean.
    EXPECT_LT(lu.errorOn(Meaning(clean.matrix()), random), 100) << seed;
  }
}

// Spreads a square system over a larger matrix, whose other rows and columns hold rubbish.
template <typename T>
struct Embedding {
  // The first n places of each permutation go to the core, the others to the rubbish. The members
  // are initialized in the order of their declaration, so n has to come first.
  Embedding(const Triplets& core, int extraRows, int extraColumns, Random& random)
      : n(core.rows),
        rows(random.permutation(n + extraRows)),
        columns(random.permutation(n + extraColumns)),
        whole{n + extraRows, n + extraColumns} {
    for (const auto& entry : core.entries)
      whole.add(rows[entry.row], columns[entry.column], entry.value);
    for (int i = n; i < whole.rows; ++i) {
      whole.add(rows[i], random.integer(0, whole.columns - 1), 3);
      // Rows are listed by their index, columns by their index plus the number of rows, and -1
      // ends the list. With 12 rows, column 14 appears as 26.
      ignored.push_back(rows[i]);
    }
    for (int j = n; j < whole.columns; ++j) {
      whole.add(random.integer(0, whole.rows - 1), columns[j], 3);
      ignored.push_back(whole.rows + columns[j]);
    }
    ignored.push_back(-1);
  }

  // Gathers the core's part of a vector, in the core's own order, given the places of its rows or
  // columns.
  Dense active(const Dense& x, const std::vector<int32_t>& places) const {
    Dense result(n, x.columns());
    for (int j = 0; j < x.columns(); ++j) {
      for (int i = 0; i < n; ++i) result(i, j) = x(places[i], j);
    }
    return result;
  }

  int n;
  std::vector<int32_t> rows;
  std::vector<int32_t> columns;
  Triplets whole;
  std::vector<int32_t> ignored;
};

TYPED_TEST(LUSolve, IgnoredRowsAndColumnsLeaveTheSquareSystem) {
  using T = TypeParam;
  const Watch watch;
  Random random(3);
  for (const auto& [extraRows, extraColumns] :
       {std::pair{2, 2}, {1, 0}, {0, 3}, {200, 1}, {2, 200}}) {
    const Triplets core = DominatedBy<T>(random.permutation(12), RandomPattern(12, random), random);
    Embedding<T> e(core, extraRows, extraColumns, random);
    NorvSymbolicFactorOptions options = watch.options();
    options.ignoreRowsAndColumns = e.ignored.data();
    // Starts at zero, so that the check below notices a factor that was not written, be it for an
    // ignored row or column.
    std::vector<NorvReal<T>> factors(e.whole.rows + e.whole.columns, 0);
    const NorvNumericFactorOptions numeric = {.scalingMode = NorvScalingModeEquilibrate,
                                              .scaleFactors = factors.data(),
                                              .pivotThreshold = 0.5};
    const Factored<T> lu(
        NorvFactor(NorvFactorizationLUAuto, Sparse<T>(e.whole).matrix(), options, numeric));
    ASSERT_EQ(lu.statusCode, NorvStatusSuccess);
    EXPECT_GT(*std::ranges::min_element(factors), 0);

    const Dense b = RandomDense<T>(e.whole.rows, 1, random);
    const Dense x = lu.solve(b, e.whole.columns);
    EXPECT_LT(BackwardError(core, e.active(x, e.columns), e.active(b, e.rows)), 100 * kEpsilon<T>);
    EXPECT_LT(Norm(x), 1e6) << "an ignored unknown was left unwritten";

    // One vector takes the right-hand side and returns the solution, so it must have room for the
    // longer of the two.
    Dense padded(std::max(e.whole.rows, e.whole.columns), 1);
    for (int i = 0; i < b.rows(); ++i) padded(i, 0) = b(i, 0);
    Panel<T> inPlace(padded);
    NorvSolve<T>(lu, inPlace.vector());
    EXPECT_LT(RelativeError(e.active(inPlace.value(), e.columns), e.active(x, e.columns)),
              100 * kEpsilon<T>);

    // Under the transpose rows and columns change roles, both in the lengths and in the places
    // where the core is found.
    const Dense c = RandomDense<T>(e.whole.columns, 2, random);
    const Dense y = lu.viewed(View::kTranspose).solve(c, e.whole.rows);
    EXPECT_LT(BackwardError(Transpose(core), e.active(y, e.rows), e.active(c, e.columns)),
              100 * kEpsilon<T>);
  }
}

// Factors with the default options and, unless another status than success is expected, checks
// every view. errorOn counts in units of epsilon, which the product below turns back into a plain
// error.
template <typename T>
void ExpectSolved(const NorvMatrix<T>& a, NorvStatusCode expected) {
  const Watch watch;
  Random random(1);
  const Factored<T> lu(
      NorvFactor(NorvFactorizationLUAuto, a, watch.options(), DefaultNumericFactorOptions<T>));
  ASSERT_EQ(lu.statusCode, expected);
  if (expected != NorvStatusSuccess) return;
  for (const View view : kViews)
    EXPECT_LT(lu.viewed(view).errorOn(Viewed(Meaning(a), view), random) * kEpsilon<T>, 1e-13);
}

class LURealMatrices : public RealMatrices {};

TEST_F(LURealMatrices, SolveToWorkingPrecision) {
  for (const char* name :
       {"arc130.mtx", "arc130.rua", "fs_183_1.mtx", "impcol_e.mtx", "mahindas.rua", "orsirr_1.mtx",
        "pores_1.mtx", "qh882.mtx", "sherman5.rua", "west0067.mtx"}) {
    SCOPED_TRACE(name);
    ExpectSolved(*Load<double>(name), NorvStatusSuccess);
  }
  ExpectSolved(*Load<std::complex<double>>("young2c.mtx"), NorvStatusSuccess);
  // A singular matrix must be reported by its status; nothing is solved with it.
  ExpectSolved(*Load<double>("GD00_c.mtx"), NorvStatusSingular);
}

}  // namespace
}  // namespace norv::test
