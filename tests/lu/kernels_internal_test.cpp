// The blocked kernels must choose the very pivots that plain elimination chooses.

#include "lu/kernels.h"
#include "support/reference.h"

#include <numeric>

namespace norv::test {
namespace {

// A front as one dense matrix, updated in full after every pivot.
struct PlainFront {
  PlainFront(const Dense& values, int candidates) : a(values), k(candidates), rows(k), columns(k) {
    std::iota(rows.begin(), rows.end(), 0);
    std::iota(columns.begin(), columns.end(), 0);
  }

  int largestRow(int begin, int end) const {
    int best = begin;
    for (int r = begin; r < end; ++r) best = std::abs(a(r, e)) > std::abs(a(best, e)) ? r : best;
    return best;
  }

  void swapRow(int r) {
    std::swap(rows[e], rows[r]);
    for (int j = 0; j < a.columns(); ++j) std::swap(a(e, j), a(r, j));
  }

  void pivotOn(int r) {
    swapRow(r);
    for (int i = e + 1; i < a.rows(); ++i) a(i, e) /= a(e, e);
    for (int j = e + 1; j < a.columns(); ++j) {
      for (int i = e + 1; i < a.rows(); ++i) a(i, j) -= a(i, e) * a(e, j);
    }
    ++e;
  }

  bool sweep(int end, double threshold) {
    const int before = e;
    while (e < end) {
      const double needed = threshold * std::abs(a(largestRow(e, a.rows()), e));
      const int r = std::abs(a(e, e)) >= needed ? e : largestRow(e, k);
      if (std::abs(a(r, e)) >= needed) {
        pivotOn(r);
        continue;
      }
      swapRow(--end);
      std::swap(columns[e], columns[end]);
      for (int i = 0; i < a.rows(); ++i) std::swap(a(i, e), a(i, end));
    }
    return e > before;
  }

  void factor(int kernel, double threshold) {
    while (kernel < 2 && e < k) pivotOn(kernel == 0 ? e : largestRow(e, k));
    while (k - e > 100 && sweep(e + 100, threshold)) continue;
    while (sweep(k, threshold)) continue;
  }

  Dense a;
  int k;
  int e = 0;
  std::vector<int32_t> rows;
  std::vector<int32_t> columns;
};

template <typename T>
void CompareWithPlainElimination(int kernel, int m, int n, int k, double threshold,
                                 Random& random) {
  Dense values = RandomDense<T>(m, n, random);
  for (int j = 0; j < k && kernel == 0; ++j) values(j, j) += k;
  PlainFront plain(values, k);

  std::vector<int32_t> rows = plain.rows;
  std::vector<int32_t> columns = plain.columns;
  const std::vector<int32_t> structure(std::max(m, n));
  std::vector<T> lower(m * k), upper((n - k) * k), contribution((m - k) * (n - k));
  const LUFront<T> front = {{{0, k, 1, 0, std::span(structure).first(m - k), rows},
                             {0, k, 1, 0, std::span(structure).first(n - k), columns}},
                            0,
                            k,
                            0,
                            0,
                            {lower.data(), m, k},
                            {upper.data(), n - k, k},
                            {contribution.data(), m - k, n - k}};
  for (int i = 0; i < m * n; ++i) front(i % m, i / m) = Narrow<T>(values(i % m, i / m));

  plain.factor(kernel, threshold);
  ASSERT_EQ(kLUFrontKernelTable<T>[kernel](front, {threshold, 1e-20, true}), plain.e);
  ASSERT_EQ(rows, plain.rows);
  ASSERT_EQ(columns, plain.columns);
  for (int i = 0; i < m * n; ++i) values(i % m, i / m) = front(i % m, i / m);
  EXPECT_LT(RelativeError(values, plain.a), 1e-9);
}

TEST(LUKernels, ChooseThePivotsOfPlainElimination) {
  Random random(1);
  const struct {
    int m, n, k;
  } shapes[] = {{1, 1, 1}, {9, 4, 4}, {7, 12, 7}, {60, 45, 35}, {130, 105, 100}, {290, 240, 230}};
  for (const auto& [m, n, k] : shapes) {
    for (const auto& [kernel, threshold] :
         {std::pair{0, 0.0}, {1, 0.0}, {2, 0.1}, {2, 0.8}, {2, 1.0}}) {
      SCOPED_TRACE(testing::Message()
                   << "k " << k << ", kernel " << kernel << ", threshold " << threshold);
      CompareWithPlainElimination<double>(kernel, m, n, k, threshold, random);
      if (k <= 100)
        CompareWithPlainElimination<std::complex<double>>(kernel, m, n, k, threshold, random);
    }
  }
}

}  // namespace
}  // namespace norv::test
