/*
 * Subtracts the product of a stored front's factors from chosen places of a target. The routed
 * rows and columns are gathered into compact scratch matrices, multiplied densely, and scattered
 * to their destinations.
 */
#include "update/left_looking.h"

#include "dense/blas.h"

namespace norv {
namespace {

// Copies the routed rows of the source's L, or of its U^T.
template <Element T>
void Gather(const LUFront<T>& source, LUAxis axis, std::span<const LURoute> routes,
            MatrixView<T> gathered) {
  for (int pivot = 0; pivot < gathered.columns(); ++pivot) {
    for (int i = 0; i < gathered.rows(); ++i)
      gathered(i, pivot) = FactorElement(source, axis, routes[i].from, pivot);
  }
}

}  // namespace

template <Element T>
bool StoredProduct<T>::subtractRouted(const LUFront<T>& source, LUAxis axis, MatrixView<T> target,
                                      Routes rows, Routes columns) {
  const int m = int(rows.size());
  const int n = int(columns.size());
  const int pivots = source.eliminatedCount;
  // Fails before the target is touched.
  if (!x_.resize(m, pivots) || !y_.resize(n, pivots) || !product_.resize(m, n)) return false;

  Gather(source, axis, rows, x_.view());
  Gather(source, Other(axis), columns, y_.view());
  const MatrixView<T> product = product_.view();
  // Both operands have a column for each pivot, hence the transposed second one. For the axis of
  // columns they swap roles, which yields the transpose of L U.
  dense::Gemm(CblasNoTrans, CblasTrans, 1, x_.view(), y_.view(), 0, product);
  for (int j = 0; j < n; ++j) {
    const std::span<T> column = target.column(columns[j].to);
    for (int i = 0; i < m; ++i) column[rows[i].to] -= product(i, j);
  }
  return true;
}

#define NORV_INSTANTIATE(T, Suffix) template class StoredProduct<T>;
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
