// The blocked kernels must choose the very pivots that plain elimination chooses.

#include "lu/kernels.h"
#include "lu/problems.h"

#include <numeric>

namespace norv::test {
namespace {

// Magnitudes below this count as zero, in PlainFront and in the options passed to the kernel, so
// both sides judge a column alike.
constexpr double kZero = 1e-9;

// A front as one dense matrix, updated in full after every pivot.
struct PlainFront {
  PlainFront(const Dense& values, int candidates) : a(values), k(candidates), rows(k), columns(k) {
    std::iota(rows.begin(), rows.end(), 0);
    std::iota(columns.begin(), columns.end(), 0);
  }

  // Searches column e. The comparison is strict, so of equal magnitudes the uppermost row wins,
  // and an empty range gives back `begin`.
  int largestRow(int begin, int end) const {
    int best = begin;
    for (int r = begin; r < end; ++r) best = std::abs(a(r, e)) > std::abs(a(best, e)) ? r : best;
    return best;
  }

  // Swaps the whole row, including the multipliers left of column e, so that earlier elimination
  // steps stay in line with `rows`.
  void swapRow(int r) {
    std::swap(rows[e], rows[r]);
    for (int j = 0; j < a.columns(); ++j) std::swap(a(e, j), a(r, j));
  }

  // One right-looking step. The multipliers replace the column below the pivot and must exist
  // before the update reads them; e moves on last, because every line before uses it as the
  // pivot's position.
  void pivotOn(int r) {
    swapRow(r);
    for (int i = e + 1; i < a.rows(); ++i) a(i, e) /= a(e, e);
    for (int j = e + 1; j < a.columns(); ++j) {
      for (int i = e + 1; i < a.rows(); ++i) a(i, j) -= a(i, e) * a(e, j);
    }
    ++e;
  }

  // Stands 1 in for the infinite pivot, and returns whether the row allowed it.
  bool dropCandidate() {
    for (int j = e; j < a.columns(); ++j) {
      if (std::abs(a(e, j)) >= kZero) return false;
    }
    // The caller has found column e to vanish and the loop above found the same of the row, so
    // eliminating with 1 changes next to nothing in the rest.
    a(e, e) = 1;
    pivotOn(e);
    return true;
  }

  // Tries the candidates from e up to `end` once each and returns whether one became a pivot. A
  // dropped candidate moves e on but does not count as progress.
  bool sweep(int end, double threshold) {
    // Taken before `end` shrinks. Dropping is left to sweeps that reach k.
    const bool last = end == k;
    bool progress = false;
    while (e < end) {
      // Measured over every row, also those from k on that can't become pivots; a large entry
      // there can therefore rule out all candidate rows.
      const double largest = std::abs(a(largestRow(e, a.rows()), e));
      if (largest < kZero && last && dropCandidate()) continue;
      // In a vanishing column nothing reaches kZero, so the candidate is put off. Otherwise, with
      // threshold 0.5 and a largest entry of 2, a pivot needs at least 1.
      const double needed = largest < kZero ? kZero : threshold * largest;
      // A diagonal that is good enough wins even over a larger entry, which spares the row
      // exchange.
      const int r = std::abs(a(e, e)) >= needed ? e : largestRow(e, k);
      if (std::abs(a(r, e)) >= needed) {
        pivotOn(r);
        progress = true;
        continue;
      }
      // Puts the candidate off to the end of this sweep's range, row and column together. The
      // shrinking range guarantees that the loop ends.
      swapRow(--end);
      std::swap(columns[e], columns[end]);
      for (int i = 0; i < a.rows(); ++i) std::swap(a(i, e), a(i, end));
    }
    return progress;
  }

  // Kernel 0 takes the diagonals as they come and kernel 1 the largest candidate row. Kernel 2
  // sweeps windows of 100 while more than 100 candidates remain, then all the rest, until a sweep
  // finds no pivot. Sweeping again pays because later pivots change the columns put off. With k =
  // 230 and nothing put off, the sweeps end at 100, 200 and 230.
  void factor(int kernel, double threshold) {
    while (kernel < 2 && e < k) pivotOn(kernel == 0 ? e : largestRow(e, k));
    while (k - e > 100 && sweep(e + 100, threshold)) continue;
    while (sweep(k, threshold)) continue;
  }

  Dense a;
  // Declared ahead of `rows` and `columns`, whose lengths are initialized from it.
  int k;
  // The next position to eliminate, and so also the number of candidates done.
  int e = 0;
  // Entry i is the index of the row that now stands at position i. Rows from k on never move, so
  // they aren't tracked.
  std::vector<int32_t> rows;
  std::vector<int32_t> columns;
};

template <typename T>
void CompareWithPlainElimination(int kernel, Dense values, int k, double threshold) {
  const int m = values.rows();
  const int n = values.columns();
  PlainFront plain(values, k);

  std::vector<int32_t> rows = plain.rows;
  std::vector<int32_t> columns = plain.columns;
  const std::vector<int32_t> structure(std::max(m, n));
  // The front lies in three separate blocks. For the 7 x 12 shape with k = 7 they hold 49, 35 and
  // 0 elements.
  std::vector<T> lower(m * k), upper((n - k) * k), contribution((m - k) * (n - k));
  const LUFront<T> front = {{{0, k, 1, 0, std::span(structure).first(m - k), rows},
                             {0, k, 1, 0, std::span(structure).first(n - k), columns}},
                            0,
                            k,
                            0,
                            0,
                            {lower.data(), m, k},
                            {},
                            {upper.data(), n - k, k},
                            {contribution.data(), m - k, n - k}};
  for (int i = 0; i < m * n; ++i) front(i % m, i / m) = Narrow<T>(values(i % m, i / m));

  plain.factor(kernel, threshold);
  std::vector<T> scratch(m + k);
  std::vector<int32_t> places(5 * k);
  // Count and permutations are fatal checks, since the values can be compared only when both sides
  // eliminated in the same order.
  ASSERT_EQ(kLUFrontKernelTable<T>[kernel](front, {threshold, kZero, true}, {scratch, places}),
            plain.e);
  ASSERT_EQ(rows, plain.rows);
  ASSERT_EQ(columns, plain.columns);
  for (int i = 0; i < m * n; ++i) values(i % m, i / m) = front(i % m, i / m);
  // The kernel leaves infinity as the pivot of a dropped candidate where PlainFront has 1; left
  // in, it would spoil the error norm.
  for (int j = 0; j < k; ++j) values(j, j) = std::isinf(values(j, j).real()) ? 1 : values(j, j);
  EXPECT_LT(RelativeError(values, plain.a), 1e-9);
}

template <typename T>
Dense RandomFront(int m, int n, bool dominant, Random& random) {
  Dense values = RandomDense<T>(m, n, random);
  for (int j = 0; dominant && j < std::min(m, n); ++j) values(j, j) += m;
  return values;
}

TEST(LUKernels, ChooseThePivotsOfPlainElimination) {
  Random random(1);
  const struct {
    // The last shape alone has more than 100 candidates and so goes through PlainFront's windows
    // of 100.
    int m, n, k;
  } shapes[] = {{1, 1, 1}, {9, 4, 4}, {7, 12, 7}, {60, 45, 35}, {130, 105, 100}, {290, 240, 230}};
  for (const auto& [m, n, k] : shapes) {
    for (const auto& [kernel, threshold] :
         {std::pair{0, 0.0}, {1, 0.0}, {2, 0.1}, {2, 0.8}, {2, 1.0}}) {
      SCOPED_TRACE(testing::Message()
                   << "k " << k << ", kernel " << kernel << ", threshold " << threshold);
      using Complex = std::complex<double>;
      CompareWithPlainElimination<double>(kernel, RandomFront<double>(m, n, kernel == 0, random), k,
                                          threshold);
      if (k > 100) continue;
      CompareWithPlainElimination<Complex>(kernel, RandomFront<Complex>(m, n, kernel == 0, random),
                                           k, threshold);
    }
  }
}

TEST(LUKernels, TiesGoToTheDiagonalAndThenToTheUpperRow) {
  // Column 0 holds the diagonal, 1 and -1, and threshold 0.5 asks for 0.5. For kernel 2, 0.25
  // fails and row 1 wins its tie with row 2, while 0.5 just suffices. At 1 both kernels stay on
  // the diagonal.
  for (const double diagonal : {0.25, 0.5, 1.0}) {
    const Dense values = ToDense(FromRows({{diagonal, 1, 2}, {1, 8, 1}, {-1, 2, 16}}));
    for (const int kernel : {1, 2}) CompareWithPlainElimination<double>(kernel, values, 3, 0.5);
  }
}

// A copy of an earlier row or column vanishes only once the updates that were put off have reached
// it.
TEST(LUKernels, DropACandidateOnlyIfItsRowVanishesWithItsColumn) {
  Random random(1);
  Dense values = RandomFront<double>(150, 140, true, random);
  // Candidate 20 vanishes within the first window, which may not drop it, and is dropped later.
  // Candidate 115 equals its model only in the first 130 columns, and 121 only as a column, so
  // their rows keep nonzeros and they must be put off instead.
  for (const auto& [copy, rowLength] : {std::pair{20, 140}, {110, 140}, {115, 130}, {121, 0}}) {
    for (int i = 0; i < values.rows(); ++i) values(i, copy) = values(i, copy - 2);
    for (int j = 0; j < rowLength; ++j) values(copy, j) = values(copy - 2, j);
  }
  CompareWithPlainElimination<double>(2, values, 130, 0.1);
}

}  // namespace
}  // namespace norv::test
