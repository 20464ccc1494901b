// Random well-conditioned problems for QR, and their solutions by dense arithmetic.
#pragma once

#include "support/operands.h"

#include <norv/norv.h>

#include <utility>
#include <vector>

namespace norv::test {

inline constexpr NorvFactorizationType kQR = NorvFactorizationHouseholderQR;
inline constexpr NorvFactorizationType kAtA = NorvFactorizationCholeskyOfAtA;

inline Dense Submatrix(const Dense& a, const Indices& rows, const Indices& columns) {
  Dense result(int(rows.size()), int(columns.size()));
  for (int j = 0; j < result.columns(); ++j) {
    for (int i = 0; i < result.rows(); ++i) result(i, j) = a(rows[i], columns[j]);
  }
  return result;
}

inline Dense Rows(const Dense& a, const Indices& rows) {
  return Submatrix(a, rows, Range(a.columns()));
}

// The least-squares solution for a tall matrix, the one of minimum norm for a wide one.
inline Dense PseudoSolve(const Dense& a, const Dense& b) {
  if (a.rows() == a.columns()) return Solve(a, b);
  const Dense adjoint = Adjoint(a);
  if (a.rows() > a.columns()) return Solve(adjoint * a, adjoint * b);
  return adjoint * Solve(a * adjoint, b);
}

// Random entries, and large ones that give the listed rows and columns full rank and leave none of
// them empty.
template <typename T>
Triplets FullRankTriplets(int m, int n, const Indices& rows, const Indices& columns,
                          double perColumn, Random& random) {
  Triplets a = RandomTriplets<T>(m, n, perColumn, random);
  const double large = 4 + 2 * perColumn * std::max(1.0, double(n) / m);
  for (size_t k = 0; k < std::max(rows.size(), columns.size()); ++k)
    a.add(rows[k % rows.size()], columns[k % columns.size()], large);
  return a;
}

template <typename T>
Sparse<T> FullRankMatrix(int m, int n, double perColumn, Random& random) {
  return Sparse<T>(FullRankTriplets<T>(m, n, Range(m), Range(n), perColumn, random));
}

template <typename T>
Dense SolveWith(NorvOpaqueFactorization<T> factored, const Dense& b, int unknowns) {
  Panel<T> x(unknowns, b.columns());
  NorvSolve(factored, Panel<T>(b).matrix(), x.matrix());
  return x.value();
}

}  // namespace norv::test
