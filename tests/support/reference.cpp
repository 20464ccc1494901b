/*
 * Does matrix arithmetic with plain loops and reduces the difference between two results to one
 * number that a test can compare with a tolerance. Meaning turns a library matrix into explicit
 * entries or a dense matrix, the operators and Solve work on those, and the error functions
 * measure what comes out. Operations that combine two matrices throw if the shapes differ, so that
 * no index runs out of bounds. NaN counts as infinite throughout the norms, so that it cannot
 * vanish in a maximum.
 */
#include "support/reference.h"

#include <cmath>
#include <stdexcept>

namespace norv::test {
namespace {

void Require(bool shapesAgree) {
  if (!shapesAgree) throw std::logic_error("the shapes of two reference matrices do not agree");
}

// std::max(norm, NaN) returns norm, since a comparison with NaN is false. A NaN must become
// infinite here, or the norms would skip it.
double Magnitude(Number x) {
  return std::isnan(x.real()) || std::isnan(x.imag()) ? INFINITY : std::abs(x);
}

double ColumnNorm(const Dense& a, int j) {
  double norm = 0;
  for (int i = 0; i < a.rows(); ++i) norm = std::max(norm, Magnitude(a(i, j)));
  return norm;
}

template <typename Function>
Dense Tabulate(int rows, int columns, Function at) {
  Dense result(rows, columns);
  for (int j = 0; j < columns; ++j) {
    for (int i = 0; i < rows; ++i) result(i, j) = at(i, j);
  }
  return result;
}

}  // namespace

Dense Dense::Identity(int n) {
  return Tabulate(n, n, [](int i, int j) { return i == j ? 1.0 : 0.0; });
}

Dense operator+(Dense a, const Dense& b) {
  Require(a.rows() == b.rows() && a.columns() == b.columns());
  return Tabulate(a.rows(), a.columns(), [&](int i, int j) { return a(i, j) + b(i, j); });
}

Dense operator-(Dense a, const Dense& b) { return std::move(a) + -1.0 * b; }

Dense operator*(Number alpha, Dense a) {
  return Tabulate(a.rows(), a.columns(), [&](int i, int j) { return alpha * a(i, j); });
}

Dense operator*(const Dense& a, const Dense& b) {
  Require(a.columns() == b.rows());
  Dense c(a.rows(), b.columns());
  for (int j = 0; j < b.columns(); ++j) {
    for (int p = 0; p < a.columns(); ++p) {
      for (int i = 0; i < a.rows(); ++i) c(i, j) += a(i, p) * b(p, j);
    }
  }
  return c;
}

Dense Transpose(const Dense& a) {
  return Tabulate(a.columns(), a.rows(), [&](int i, int j) { return a(j, i); });
}

Dense Adjoint(const Dense& a) {
  return Tabulate(a.columns(), a.rows(), [&](int i, int j) { return std::conj(a(j, i)); });
}

double Norm(const Dense& a) {
  double norm = 0;
  for (int i = 0; i < a.rows(); ++i) {
    double sum = 0;
    for (int j = 0; j < a.columns(); ++j) sum += Magnitude(a(i, j));
    norm = std::max(norm, sum);
  }
  return norm;
}

double RelativeError(const Dense& actual, const Dense& expected) {
  const double error = Norm(actual - expected);
  // A zero error returns before the division because 0 / 0 is NaN when expected is zero too, and
  // an infinite one because infinity / infinity is NaN. A nonzero finite error against a zero
  // expected gives infinity.
  return error == 0 || std::isinf(error) ? error : error / Norm(expected);
}

Dense Solve(Dense a, Dense b) {
  const int n = a.rows();
  Require(a.columns() == n && b.rows() == n);
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    for (int i = k; i < n; ++i) {
      if (std::norm(a(i, k)) > std::norm(a(pivot, k))) pivot = i;
    }
    // Whole rows are swapped, so the multipliers stored left of column k stay with their rows, and
    // b follows to keep the equations the same.
    for (Dense* m : {&a, &b}) {
      for (int j = 0; j < m->columns(); ++j) std::swap((*m)(k, j), (*m)(pivot, j));
    }
    for (int i = k + 1; i < n; ++i) a(i, k) /= a(k, k);
    for (Dense* m : {&a, &b}) {
      // In a the update starts at k + 1, because column k now holds the multipliers that it reads;
      // in b it starts at 0. With rows (4, 1) and (2, 1) in a, the multiplier is 0.5 and a(1, 1)
      // becomes 1 - 0.5 * 1 = 0.5.
      for (int j = m == &a ? k + 1 : 0; j < m->columns(); ++j) {
        for (int i = k + 1; i < n; ++i) (*m)(i, j) -= a(i, k) * (*m)(k, j);
      }
    }
  }
  for (int j = 0; j < b.columns(); ++j) {
    for (int k = n - 1; k >= 0; --k) {
      b(k, j) /= a(k, k);
      for (int i = 0; i < k; ++i) b(i, j) -= a(i, k) * b(k, j);
    }
  }
  return b;
}

Dense ToDense(const Triplets& a) {
  Dense result(a.rows, a.columns);
  for (const auto& [i, j, value] : a.entries) result(i, j) += value;
  return result;
}

Dense operator*(const Triplets& a, const Dense& x) {
  Require(a.columns == x.rows());
  Dense y(a.rows, x.columns());
  for (int k = 0; k < x.columns(); ++k) {
    for (const auto& [i, j, value] : a.entries) y(i, k) += value * x(j, k);
  }
  return y;
}

Triplets Transpose(const Triplets& a) {
  Triplets result = {a.columns, a.rows};
  for (const auto& [i, j, value] : a.entries) result.add(j, i, value);
  return result;
}

Triplets Adjoint(const Triplets& a) {
  Triplets result = Transpose(a);
  for (Triplets::Entry& entry : result.entries) entry.value = std::conj(entry.value);
  return result;
}

double BackwardError(const Triplets& a, const Dense& x, const Dense& b) {
  Dense rowSums(a.rows, 1);
  for (const Triplets::Entry& entry : a.entries) rowSums(entry.row, 0) += std::abs(entry.value);
  const double norm = ColumnNorm(rowSums, 0);
  const Dense residual = b - a * x;
  double worst = 0;
  for (int j = 0; j < x.columns(); ++j) {
    const double size = ColumnNorm(residual, j);
    // Left to the division, an infinite x could make the quotient NaN or 0, which std::max would
    // drop, and the failure would go unnoticed.
    if (std::isinf(size) || std::isinf(ColumnNorm(x, j))) return INFINITY;
    if (size > 0) worst = std::max(worst, size / (norm * ColumnNorm(x, j) + ColumnNorm(b, j)));
  }
  return worst;
}

template <typename T>
Triplets Meaning(const NorvMatrix<T>& A) {
  const auto& s = A.structure;
  const int size = s.blockSize;
  const NorvMatrixKind kind = s.attributes.kind;
  Triplets result = {s.rowCount * size, s.columnCount * size};
  const auto addStored = [&](int i, int j, Number value) {
    // The comparison is on scalar indices, so a diagonal block also counts by one triangle only:
    // with size 2 and lowerTriangle, (0, 1) is dropped and (1, 0) stays.
    if (kind != NorvOrdinary && (s.attributes.lowerTriangle ? i < j : i > j)) return;
    if (kind == NorvKindUnitTriangular && i == j) return;
    result.add(i, j, value);
    if (kind == NorvSymmetric && i != j) result.add(j, i, value);
    if (kind == NorvHermitian && i != j) result.add(j, i, std::conj(value));
  };
  for (int c = 0; c < s.columnCount; ++c) {
    for (int64_t k = s.columnPointers[c]; k < s.columnPointers[c + 1]; ++k) {
      const int r = s.rowIndexArray[k];
      if (r < 0 || r >= s.rowCount) continue;
      for (int e = 0; e < size * size; ++e) {
        // A block is stored by columns. With size 2, block row 1 and block column 0, e = 2 gives
        // row 2 + 0 and column 0 + 1.
        addStored(r * size + e % size, c * size + e / size, A.values[k * size * size + e]);
      }
    }
  }
  if (kind == NorvKindUnitTriangular) {
    // Added once per row after the loop, whether the diagonal was stored, repeated or absent.
    for (int i = 0; i < result.rows; ++i) result.add(i, i, 1);
  }
  // The view is applied last, since the triangle refers to the matrix as stored.
  if (!s.attributes.transposed) return result;
  if constexpr (NorvIsComplex<T>) {
    // A Hermitian matrix is its own adjoint, whatever imaginary parts its diagonal holds.
    if (s.attributes.conjugateTransposed) return kind == NorvHermitian ? result : Adjoint(result);
  }
  return Transpose(result);
}

template <typename T>
Dense Meaning(const DenseMatrix<T>& m) {
  const Dense stored = Tabulate(m.rowCount, m.columnCount, [&](int i, int j) {
    return Number(m.values[i + int64_t{j} * m.columnStride]);
  });
  return m.attributes.transposed ? Transpose(stored) : stored;
}

#define NORV_INSTANTIATE(T, Suffix)                \
  template Triplets Meaning(const NorvMatrix<T>&); \
  template Dense Meaning(const DenseMatrix<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv::test
