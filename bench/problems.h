// The matrices of the benchmark.
#pragma once

#include <norv/norv.h>

#include <cstdint>
#include <vector>

namespace norv::bench {

// Compressed columns of block size 1.
struct Matrix {
  int rows = 0;
  int columns = 0;
  std::vector<int64_t> pointers = {0};
  std::vector<int32_t> indices = {};
  std::vector<double> values = {};
  NorvAttributes_t attributes = {};

  NorvMatrix_Double view() {
    return {{rows, columns, pointers.data(), indices.data(), attributes}, values.data()};
  }
};

// The k^d grid in natural numbering: 2d - shift on the diagonal, -1 - wind for the neighbours below
// it and -1 + wind for those above.
Matrix Grid(int k, int d, double shift, double wind);

// One row (+1, -1) for each edge of the grid, stacked on the identity.
Matrix Gradient(int k, int d);

// Dense 3 x 3 diagonal blocks, each coupled to the one before by a single entry.
Matrix Chain(int blocks);

Matrix Tridiagonal(int n);

// Tridiagonal, with a full last row and column.
Matrix Arrow(int n);

// n x (n + 2), with three entries in each row.
Matrix WideBand(int n);

// Like the matrix of a circuit: a diagonal, two random entries in each column, and three rows and
// three columns filled at random to 30%. The rows are then shuffled, the values drawn from [-1, 1]
// and 4 added to whatever lies on the diagonal, so that most pivots are weak.
Matrix CircuitLike(int n);

// The lower triangle, marked symmetric.
Matrix LowerTriangle(const Matrix& a);

// y = A x by the plainest loop there is: the yardstick M, and the judge of residuals.
void PlainProduct(const Matrix& a, const std::vector<double>& x, std::vector<double>& y);

// A fixed vector without structure.
std::vector<double> SampleVector(int size);

// |b - A x| / (|A| |x| + |b|) in infinity norms; infinite if anything is NaN.
double BackwardError(const Matrix& a, const std::vector<double>& x, const std::vector<double>& b);

}  // namespace norv::bench
