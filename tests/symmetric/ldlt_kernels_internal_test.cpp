// The LDL^H kernels on single blocks, where the choice of pivots can be seen.
#include "core/dense_operand.h"
#include "support/elements.h"
#include "support/operands.h"
#include "support/reference.h"
#include "symmetric/ldlt/kernels.h"

namespace norv::test {
namespace {

// Runs the pivoting kernels on one dense block and checks both the pivots they choose and the
// factor they leave. FactoredBlock loads the lower triangle, calls the kernel and keeps L, D, the
// column order and the number of columns eliminated, from which the residual rebuilds A. Small
// cases compare order and pivots with values worked out by hand, and wide random blocks are judged
// by the residual. The last test applies the update kernels to a known L and D instead of
// factoring.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Both threshold variants call the same kernel. They differ in whether it receives an array of
// counts, which is what lets columns wait for their updates.
enum class Kernel { kBunchKaufman, kThreshold, kThresholdWithoutWaiting };

// The first `width` columns of a Hermitian matrix, factored. NaN lies wherever a kernel has no
// business reading.
template <typename T>
struct FactoredBlock {
  // Only entries on or below the diagonal are copied in. The rest of the block, the pairs and the
  // scratch space begin as NaN, so reading them too early spoils the results that the tests
  // compare.
  FactoredBlock(Kernel kernel, const Dense& a, int width, const NorvNumericFactorOptions& options)
      : storage(size_t(a.rows()) * width, Narrow<T>(kNaN)),
        values(storage.data(), a.rows(), width),
        pairs(2 * width, Narrow<T>(kNaN)),
        order(width) {
    std::iota(order.begin(), order.end(), 0);
    for (int j = 0; j < width; ++j) {
      for (int i = j; i < a.rows(); ++i) values(i, j) = Narrow<T>(a(i, j));
    }
    const PivotedBlock<T> block{values, pairs, order};
    std::vector<T> scratch(2 * a.rows(), Narrow<T>(kNaN));
    // An empty array makes the kernel update without waiting. Otherwise there is one count per
    // column, and -1 is no valid count, so the kernel has to set them itself.
    std::vector<int32_t> counts(kernel == Kernel::kThreshold ? width : 0, -1);
    eliminated = kernel == Kernel::kBunchKaufman
                     ? FactorLDLTBunchKaufmanNode<T>(block, options, scratch)
                     : FactorLDLTThresholdNode<T>(block, options, counts);
  }

  BlockDiagonal<T> d() const { return BlockDiagonal<T>::InPairs(pairs, eliminated); }

  // The diagonal is copied from the block as well, so the residual comes out small only if the
  // kernel leaves the ones of L in place.
  Dense denseL() const {
    Dense l(values.rows(), eliminated);
    for (int j = 0; j < eliminated; ++j) {
      for (int i = j; i < l.rows(); ++i) l(i, j) = values(i, j);
    }
    return l;
  }

  Dense denseD() const {
    Dense result(eliminated, eliminated);
    // An infinite pivot marks a dropped column. It stands for 0 in D, and using infinity itself
    // would turn the product into NaN wherever L has a zero.
    d().forEachPivot([&](int k, double pivot) { result(k, k) = pivot == kInfinity ? 0 : pivot; },
                     [&](int k, Pivot2x2<T> pivot) {
                       result(k, k) = pivot.d11;
                       result(k + 1, k) = pivot.d21;
                       result(k, k + 1) = std::conj(Number(pivot.d21));
                       result(k + 1, k + 1) = pivot.d22;
                     });
    return result;
  }

  // |A - L D L^H - the columns left over| / |A|, over the block and in its final order.
  double residual(const Dense& a) const {
    const Dense product = denseL() * denseD() * Adjoint(denseL());
    Dense difference(a.rows(), values.columns());
    for (int j = 0; j < values.columns(); ++j) {
      for (int i = j; i < a.rows(); ++i) {
        // Interchanges move only the first columns and their rows. Rows below the block keep their
        // numbers, so order is not consulted for them.
        difference(i, j) = a(i < values.columns() ? order[i] : i, order[j]) - product(i, j);
        // Columns that were not eliminated hold what remains of A after the updates, and that must
        // account for the whole difference.
        if (j >= eliminated) difference(i, j) -= values(i, j);
      }
    }
    return Norm(difference) / Norm(a);
  }

  // The storage has to be declared before the view of it, since members are initialized in the
  // order of their declaration.
  std::vector<T> storage;
  MatrixView<T> values;
  std::vector<T> pairs;
  std::vector<int32_t> order;
  int eliminated;
};

// Rows may be cut short, and the entries not given stay zero. A fourth row {100} sets just (3, 0)
// and its mirror image (0, 3).
Dense FromLowerRows(const std::vector<std::vector<double>>& rows) {
  Dense a(int(rows.size()), int(rows.size()));
  for (int i = 0; i < a.rows(); ++i) {
    for (int j = 0; j < std::ssize(rows[i]); ++j) a(i, j) = a(j, i) = rows[i][j];
  }
  return a;
}

// The length of order is the width of the block, and any further rows of the matrix lie below it.
// Each eliminated column has two slots in pairs: d and 0 for a single pivot, or d11, d21, NaN, d22
// across the two columns of a pair.
struct PivotCase {
  const char* name;
  std::vector<std::vector<double>> lowerRows;
  std::vector<int32_t> order;
  std::vector<double> pairs;  // Of the eliminated columns.
  double zeroThreshold = 1e-10;
};

template <typename T>
void ExpectPivots(Kernel kernel, const PivotCase& c) {
  SCOPED_TRACE(c.name);
  const FactoredBlock<T> block(kernel, FromLowerRows(c.lowerRows), int(c.order.size()),
                               {.pivotThreshold = 0.1, .zeroThreshold = c.zeroThreshold});
  EXPECT_EQ(block.order, c.order);
  // This must stop the test on a mismatch, because the loop indexes both arrays by the expected
  // length.
  ASSERT_EQ(2 * block.eliminated, std::ssize(c.pairs));
  for (size_t slot = 0; slot < c.pairs.size(); ++slot) {
    // NaN compares unequal even to itself, so this slot needs a test of its own.
    if (std::isnan(c.pairs[slot])) {
      EXPECT_TRUE(std::isnan(std::real(block.pairs[slot])));
    } else {
      EXPECT_FLOAT_EQ(std::real(block.pairs[slot]), c.pairs[slot]);
    }
  }
}

NORV_TYPED_SUITE(LdltKernels);

TYPED_TEST(LdltKernels, ThresholdPivotingPrefersPairsAndDelaysWhatIsUnstable) {
  // The threshold is 0.1. In the case with large entries below, column 0 fails as 1 < 0.1 * 11,
  // while column 1 passes as 1 >= 0.1 * 9. In the cancelling case the determinant is only 1.5 - 1
  // = 0.5, so 1.5 goes first alone and leaves 1 - 1 / 1.5 = 1/3.
  const PivotCase cases[] = {
      {"pairs first", {{2}, {0, 3}, {0, 0, 4}}, {0, 1, 2}, {2, 0, kNaN, 3, 4, 0}},
      {"a determinant that cancels", {{1}, {1, 1.5}}, {1, 0}, {1.5, 0, 1. / 3, 0}},
      {"the largest entry picks the partner",
       {{0}, {0, 0}, {1, 2, 0}, {100}},
       {1, 2, 0},
       {0, 2, kNaN, 0}},
      {"large entries below", {{1}, {0, 1}, {11, 9}}, {1, 0}, {1, 0}},
      {"negligible columns", {{1e-12}, {1e-12, 5}}, {1, 0}, {5, 0, kInfinity, 0}},
      {"a drop at the end of a scan ends the node",
       {{0}, {0, 1}, {0, 0, 1}, {0, 50, 50}},
       {0, 1, 2},
       {kInfinity, 0}},
      {"no zero pivot without a zero threshold", {{0}}, {0}, {}, 0},
  };
  for (const PivotCase& c : cases) ExpectPivots<TypeParam>(Kernel::kThreshold, c);
}

TYPED_TEST(LdltKernels, BunchKaufmanFollowsItsRuleAndSendsZeroColumnsToTheEnd) {
  // Bunch-Kaufman delays nothing, so a column that counts as zero receives this small pivot in
  // place of its own.
  const double kStatic = std::sqrt(kEpsilon<TypeParam>);
  // In the last case column 0 has no entry above the threshold of 1 and moves to the end. Pivot 4
  // then turns its 0.75 into 0.75 + 0.75 = 1.5 and its diagonal into -0.5625 / 4 = -9/64, so it
  // must be looked at again and forms a pair.
  const PivotCase cases[] = {
      {"a large diagonal, whatever lies below", {{2}, {3, 5}, {1000, 0}}, {0, 1}, {2, 0, 0.5, 0}},
      {"a small diagonal facing a large row",
       {{0.5}, {1, 2}, {0, 4, 0}},
       {0, 1, 2},
       {0.5, 0, 0, 4, kNaN, 0}},
      {"an interchange", {{0}, {1, 2}}, {1, 0}, {2, 0, -0.5, 0}},
      {"a distant partner", {{0}, {0, 7}, {1, 0, 0}}, {0, 2, 1}, {0, 1, kNaN, 0, 7, 0}},
      {"zero columns", {{0}, {0, 3}, {0, 0, 1e-12}}, {1, 2, 0}, {3, 0, kStatic, 0, kStatic, 0}},
      {"a tiny last column", {{1e-30}}, {0}, {1e-30, 0}},
      {"no zero pivot without a zero threshold", {{0}, {0, 3}}, {1, 0}, {3, 0, kStatic, 0}, 0},
      {"a tail column that updates have made large",
       {{0}, {0.75, 4.25}, {-0.75, 4, 4}},
       {2, 1, 0},
       {4, 0, 0.25, 1.5, kNaN, -9. / 64},
       1},
  };
  for (const PivotCase& c : cases) ExpectPivots<TypeParam>(Kernel::kBunchKaufman, c);
}

// Mostly zero on the diagonal, and with large entries under some of the first `width` columns.
template <typename T>
Dense HardToPivot(int n, int width, Random& random) {
  Dense a(n, n);
  for (int j = 0; j < n; ++j) {
    if (random.chance(0.3)) a(j, j) = std::real(random.element<T>());
    // Columns 3, 19, 35 and so on get entries up to 64 times larger, but just in the rows below
    // the block, where no interchange can bring them to the diagonal.
    const double weightBelow = j % 16 == 3 ? 64 : 1;
    for (int i = j + 1; i < n; ++i) {
      if (random.chance(0.3)) a(i, j) = Number(random.element<T>()) * (i < width ? 1 : weightBelow);
      a(j, i) = std::conj(a(i, j));
    }
  }
  return a;
}

TYPED_TEST(LdltKernels, WideBlocksFactorWhileMostUpdatesWait) {
  using T = TypeParam;
  Random random(1);
  for (const int width : {33, 65, 140}) {
    SCOPED_TRACE(width);
    const Dense a = HardToPivot<T>(width + 9, width, random);

    const FactoredBlock<T> bunchKaufman(Kernel::kBunchKaufman, a, width, {});
    EXPECT_LT(bunchKaufman.residual(a), 100 * kEpsilon<T>);

    const FactoredBlock<T> threshold(Kernel::kThreshold, a, width, {.pivotThreshold = 0.25});
    EXPECT_LT(threshold.residual(a), 100 * kEpsilon<T>);
    // Some columns must be delayed and some not, or the comparison with the eager run would say
    // little.
    EXPECT_TRUE(0 < threshold.eliminated && threshold.eliminated < width);

    // Columns that wait for their updates must make the same choices as columns that do not.
    const FactoredBlock<T> eager(Kernel::kThresholdWithoutWaiting, a, width,
                                 {.pivotThreshold = 0.25});
    EXPECT_EQ(eager.order, threshold.order);
    EXPECT_EQ(eager.eliminated, threshold.eliminated);
    EXPECT_LT(eager.residual(a), 100 * kEpsilon<T>);
    // With a threshold of 0.25 an entry of L may reach 1 / 0.25 = 4, and the excess allows for
    // rounding.
    for (int j = 0; j < threshold.eliminated; ++j) {
      for (int i = j; i < a.rows(); ++i) ASSERT_LE(std::abs(threshold.values(i, j)), 4.0001);
    }
  }
}

TYPED_TEST(LdltKernels, UpdatesKeepPairsWholeAcrossPanelsAndSkipZeroPivots) {
  using T = TypeParam;
  constexpr int kRows = 70;
  constexpr int kOrder = 261;
  Random random(2);

  // After the zero pivot, a pair straddles every even column number.
  std::vector<T> pairs(2 * kOrder);
  Dense d(kOrder, kOrder);
  // D keeps a 0 here while the first column of L is random, so an update that fails to skip the
  // infinite pivot gives a wrong result.
  StorePivot<T>(pairs, 0, kZeroPivot<T>);
  // The pairs are (1, 2), (3, 4) up to (259, 260), which is why the order is odd. A panel that
  // ended before column 64 would cut the pair (63, 64).
  for (int k = 1; k < kOrder; k += 2) {
    const T d21 = random.element<T>();
    StorePivot<T>(pairs, k, Pivot2x2<T>{1, d21, -2});
    d(k, k) = 1;
    d(k + 1, k) = d21;
    d(k, k + 1) = std::conj(Number(d21));
    d(k + 1, k + 1) = -2;
  }
  const Dense l = RandomDense<T>(kRows, kOrder, random);
  // The updates subtract from panels that start at zero, hence the minus sign.
  const Dense expected = -1.0 * (l * d * Adjoint(l));

  Panel<T> lPanel(l), diagonal(kRows, kRows), offDiagonal(kRows, kRows);
  const MatrixView<T> lView = StoredView(lPanel.matrix());
  const auto dView = BlockDiagonal<T>::InPairs(pairs, kOrder);
  UpdateLDLTDiagonal(lView, dView, StoredView(diagonal.matrix()));
  UpdateLDLTOffDiagonal(lView, lView, dView, StoredView(offDiagonal.matrix()));

  // The diagonal update answers for the lower triangle only, so the upper one is filled by
  // symmetry before comparing.
  Dense mirrored = diagonal.value();
  for (int j = 0; j < kRows; ++j) {
    for (int i = 0; i < j; ++i) mirrored(i, j) = std::conj(mirrored(j, i));
  }
  EXPECT_LT(RelativeError(mirrored, expected), 30 * kEpsilon<T>);
  EXPECT_LT(RelativeError(offDiagonal.value(), expected), 30 * kEpsilon<T>);
}

}  // namespace
}  // namespace norv::test
