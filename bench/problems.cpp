/*
 * Generates the test matrices in compressed columns and supplies the product and the error measure
 * that judge solutions. The generators pass ByColumns a function that appends one column's
 * entries, in ascending order of rows. Columns are visited from first to last, and some of these
 * functions carry state from one to the next, so that order must not change.
 */
#include "problems.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <set>

namespace norv::bench {
namespace {

// Calls fill(j, add) for each column j, where add(i, value) appends an entry.
template <typename Fill>
Matrix ByColumns(int rows, int columns, Fill fill) {
  Matrix a = {rows, columns};
  for (int j = 0; j < columns; ++j) {
    fill(j, [&](int i, double value) {
      a.indices.push_back(i);
      a.values.push_back(value);
    });
    // The pointers start out holding a 0, so this push sets pointers[j + 1], the end of column j.
    a.pointers.push_back(std::ssize(a.indices));
  }
  return a;
}

int Power(int k, int d) { return d == 0 ? 1 : k * Power(k, d - 1); }

double MaxNorm(const std::vector<double>& x) {
  double norm = 0;
  for (const double element : x)
    norm = std::isnan(element) ? INFINITY : std::max(norm, std::abs(element));
  return norm;
}

}  // namespace

// Dividing j by step, modulo k, gives the node's coordinate along that axis, and the tests drop
// neighbours beyond the border. For k = 3 and d = 2, column 4 gets rows 1, 3, 4, 5 and 7. Falling
// steps before the diagonal and rising ones after it keep the rows sorted. k must be at least 2,
// or the first loop's step would not shrink.
Matrix Grid(int k, int d, double shift, double wind) {
  const int n = Power(k, d);
  return ByColumns(n, n, [&](int j, auto add) {
    for (int step = n / k; step >= 1; step /= k) {
      if (j / step % k > 0) add(j - step, -1 + wind);
    }
    add(j, 2 * d - shift);
    for (int step = 1; step < n; step *= k) {
      if (j / step % k < k - 1) add(j + step, -1 - wind);
    }
  });
}

Matrix Gradient(int k, int d) {
  const int n = Power(k, d);
  // Each axis has n / k lines of k - 1 edges: a 3 x 3 grid has 2 * 3 * 2 = 12.
  const int edges = d * (n / k) * (k - 1);
  // Edges are numbered by their lower end, then by direction.
  std::vector<int> edgeFrom(size_t(n) * d);
  int next = 0;
  return ByColumns(edges + n, n, [&](int j, auto add) {
    for (int axis = d - 1, step = n / k; axis >= 0; --axis, step /= k) {
      if (j / step % k > 0) add(edgeFrom[size_t(j - step) * d + axis], -1);
    }
    for (int axis = 0, step = 1; axis < d; ++axis, step *= k) {
      if (j / step % k < k - 1) add(edgeFrom[size_t(j) * d + axis] = next++, 1);
    }
    add(edges + j, 1);
  });
}

Matrix Chain(int blocks) {
  const int n = 3 * blocks;
  return ByColumns(n, n, [&](int j, auto add) {
    for (int i = j - j % 3; i < j - j % 3 + 3; ++i) add(i, i == j ? 4 : 1);
    // The coupling lies only below the diagonal: column 5 holds rows 3 to 5 of its own block and
    // row 6 of the next.
    if (j % 3 == 2 && j + 1 < n) add(j + 1, 1);
  });
}

// A shift of -2 makes the diagonal 2 + 2 = 4, between neighbours of -1.
Matrix Tridiagonal(int n) { return Grid(n, 1, -2, 0); }

Matrix Arrow(int n) {
  const int last = n - 1;
  return ByColumns(n, n, [&](int j, auto add) {
    const int first = j == last ? 0 : std::max(j - 1, 0);
    // Stops short of the last row, which is added separately below, so that no entry appears
    // twice. The corner's 2n outweighs the n - 1 entries of -1 beside it.
    for (int i = first; i < std::min(j + 2, last); ++i) add(i, i == j ? 4 : -1);
    add(last, j == last ? 2.0 * n : -1);
  });
}

Matrix WideBand(int n) {
  return ByColumns(n, n + 2, [&](int j, auto add) {
    // Row i thus holds -1, 4, -1 in columns i to i + 2.
    for (int i = std::max(j - 2, 0); i < std::min(j + 1, n); ++i) add(i, i == j - 1 ? 4 : -1);
  });
}

Matrix CircuitLike(int n) {
  // The fixed seed makes repeated calls build the same matrix, so separate benchmarks can be
  // compared.
  std::mt19937_64 random(1);
  const auto below = [&](int count) { return int(random() % uint64_t(count)); };
  const auto chance = [&](double p) { return double(random() >> 11) * 0x1p-53 < p; };
  std::vector<std::set<int>> rowsOf(n);
  // A set merges repeated rows, so a column may begin with fewer than three entries.
  for (int j = 0; j < n; ++j) rowsOf[j] = {j, below(n), below(n)};
  for (int k = 0; k < 3; ++k) {
    const int row = below(n);
    for (int j = 0; j < n; ++j) {
      if (chance(0.3)) rowsOf[j].insert(row);
    }
  }
  for (int k = 0; k < 3; ++k) {
    std::set<int>& column = rowsOf[below(n)];
    for (int i = 0; i < n; ++i) {
      if (chance(0.3)) column.insert(i);
    }
  }
  std::vector<int> shuffled(n);
  std::iota(shuffled.begin(), shuffled.end(), 0);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  return ByColumns(n, n, [&](int j, auto add) {
    std::set<int> rows;
    for (const int i : rowsOf[j]) rows.insert(shuffled[i]);
    // The top 53 bits times 2^-52 lie in [0, 2), and subtracting 1 gives [-1, 1). The test for the
    // diagonal uses the shuffled row, so 4 is added only where the shuffle happened to put an
    // entry.
    for (const int i : rows) add(i, double(random() >> 11) * 0x1p-52 - 1 + (i == j ? 4 : 0));
  });
}

Matrix LowerTriangle(const Matrix& a) {
  Matrix lower = ByColumns(a.rows, a.columns, [&](int j, auto add) {
    for (int64_t p = a.pointers[j]; p < a.pointers[j + 1]; ++p) {
      // Entries above the diagonal are dropped without being compared, so the caller must pass a
      // symmetric matrix, such as a Grid with no wind.
      if (a.indices[p] >= j) add(a.indices[p], a.values[p]);
    }
  });
  lower.attributes = {.lowerTriangle = true, .kind = NorvSymmetric};
  return lower;
}

void PlainProduct(const Matrix& a, const std::vector<double>& x, std::vector<double>& y) {
  y.assign(a.rows, 0.0);
  for (int j = 0; j < a.columns; ++j) {
    for (int64_t p = a.pointers[j]; p < a.pointers[j + 1]; ++p)
      y[a.indices[p]] += a.values[p] * x[j];
  }
}

std::vector<double> SampleVector(int size) {
  std::vector<double> x(size);
  for (int i = 0; i < size; ++i) x[i] = std::sin(1.0 + double(i) * i);
  return x;
}

double BackwardError(const Matrix& a, const std::vector<double>& x, const std::vector<double>& b) {
  std::vector<double> residual;
  PlainProduct(a, x, residual);
  for (int i = 0; i < a.rows; ++i) residual[i] -= b[i];
  std::vector<double> rowSums(a.rows);
  for (size_t p = 0; p < a.values.size(); ++p) rowSums[a.indices[p]] += std::abs(a.values[p]);
  const double size = MaxNorm(residual);
  // An infinite residual is returned as it is, since dividing it by an infinite norm would give
  // NaN.
  return std::isinf(size) ? size : size / (MaxNorm(rowSums) * MaxNorm(x) + MaxNorm(b));
}

}  // namespace norv::bench
