// The judge of every test: plain arithmetic that shares no code with the library.
#pragma once

#include "support/elements.h"

#include <norv/matrix.h>

#include <vector>

namespace norv::test {

class Dense {
 public:
  Dense(int rows, int columns) : rows_(rows), columns_(columns), values_(size_t(rows) * columns) {}
  static Dense Identity(int n);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  Number& operator()(int i, int j) { return values_[i + size_t(j) * rows_]; }
  Number operator()(int i, int j) const { return values_[i + size_t(j) * rows_]; }
  bool operator==(const Dense&) const = default;

 private:
  int rows_;
  int columns_;
  std::vector<Number> values_;
};

Dense operator+(Dense a, const Dense& b);
Dense operator-(Dense a, const Dense& b);
Dense operator*(Number alpha, Dense a);
Dense operator*(const Dense& a, const Dense& b);
Dense Transpose(const Dense& a);
Dense Adjoint(const Dense& a);

// The infinity norm; infinite if an element is NaN, so that no comparison with a tolerance passes.
double Norm(const Dense& a);

// |actual - expected| / |expected|, and 0 if the two are equal.
double RelativeError(const Dense& actual, const Dense& expected);

// A^-1 B, by Gaussian elimination with partial pivoting.
Dense Solve(Dense a, Dense b);

// A scalar matrix as a list of entries, which add up. It serves where a Dense would be too large.
struct Triplets {
  struct Entry {
    int row;
    int column;
    Number value;
  };

  int rows;
  int columns;
  std::vector<Entry> entries = {};

  void add(int row, int column, Number value) { entries.push_back({row, column, value}); }
};

Dense ToDense(const Triplets& a);
Dense operator*(const Triplets& a, const Dense& x);
Triplets Transpose(const Triplets& a);
Triplets Adjoint(const Triplets& a);

// The largest |b - A x| / (|A| |x| + |b|) over the columns, in infinity norms.
double BackwardError(const Triplets& a, const Dense& x, const Dense& b);

// The matrix that A stands for, by its kind, triangle and view.
template <typename T>
Triplets Meaning(const NorvMatrix<T>& A);

// The logical matrix.
template <typename T>
Dense Meaning(const DenseMatrix<T>& m);

// Its elements are exact in T.
template <typename T>
Dense RandomDense(int rows, int columns, Random& random) {
  Dense result(rows, columns);
  for (int j = 0; j < columns; ++j) {
    for (int i = 0; i < rows; ++i) result(i, j) = random.element<T>();
  }
  return result;
}

}  // namespace norv::test
