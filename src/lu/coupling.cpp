/*
 * Fills in the part of the factor outside the fronts and prepares its singleton pivots. The matrix
 * values are copied first, since the pivots are then inverted or factored in place. Singletons lie
 * before and after the middle range of positions, and the first failure ends the work.
 */
#include "lu/coupling.h"

#include "dense/lapack.h"

namespace norv {
namespace {

template <Element T>
void CopyCouplingPart(const LUFactor<T>& factor, const NorvMatrix<T>& matrix, Carver workspace) {
  const LUSymbolicRecord& symbolic = factor.symbolic;
  // By row of the matrix: its latest coupling entry. Entries ascend with the columns, so one that
  // lies before the current column's is stale.
  const std::span<int64_t> entryOfRow =
      workspace.takeFilled<int64_t>(matrix.structure.rowCount, -1);
  for (int position = 0; position < symbolic.blockDimension; ++position) {
    const int64_t begin = symbolic.couplingColumnStart[position];
    const int64_t end = symbolic.couplingColumnStart[position + 1];
    if (begin == end) continue;
    // Marking the column's rows first lets the walk over the matrix find each target directly. If
    // this column's entries are 5 to 7 and a row still holds 2 from an earlier column, 2 < 5 shows
    // that it has no place here. The initial -1 fails the same test.
    for (int64_t q = begin; q < end; ++q) entryOfRow[symbolic.couplingRowIndex[q]] = q;
    ForEachEntryOfColumn(matrix.structure, symbolic.columnOrder[position],
                         [&](int64_t entry, int row) {
                           if (entryOfRow[row] >= begin)
                             CopyCouplingBlock(factor, entryOfRow[row], position, matrix, entry);
                         });
  }
}

template <Element T>
NorvStatusCode FactorSingletons(const LUFactor<T>& factor, int begin, int end) {
  NorvStatusCode status = NorvStatusSuccess;
  // An empty range counts as success.
  for (int position = begin; position < end && status == NorvStatusSuccess; ++position)
    status = FactorSingleton(factor, position);
  return status;
}

}  // namespace

template <Element T>
NorvStatusCode FactorSingleton(const LUFactor<T>& factor, int position) {
  const MatrixView<T> pivot = factor.singletonBlock(position);
  if (factor.blockSize == 1) {
    if (pivot(0, 0) == T(0)) return NorvStatusSingular;
    // The reciprocal replaces the pivot, so 4 is stored as 0.25 and later use must multiply by it.
    // Calling this twice would bring the original value back.
    pivot(0, 0) = T(1) / pivot(0, 0);
  } else if (!dense::Getrf(pivot, factor.singletonPivots(position))) {
    return factor.errors().fail(
        NorvStatusIncomplete, "Diagonal block inversion failed at (%d, %d)\n",
        factor.symbolic.rowOrder[position], factor.symbolic.columnOrder[position]);
  }
  return NorvStatusSuccess;
}

template <Element T>
NorvStatusCode FactorLUCouplingPart(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                                    Carver workspace) {
  const LUSymbolicRecord& symbolic = factor.symbolic;
  if (symbolic.couplingCount() == 0) return NorvStatusSuccess;
  CopyCouplingPart(factor, matrix, workspace);
  // The leading and trailing singletons are handled apart because positions from middleBegin() to
  // middleEnd() - 1 are not singletons.
  const NorvStatusCode leading = FactorSingletons(factor, 0, symbolic.middleBegin());
  if (leading != NorvStatusSuccess) return leading;
  return FactorSingletons(factor, symbolic.middleEnd(), symbolic.blockDimension);
}

#define NORV_INSTANTIATE(T, Suffix)                                                               \
  template NorvStatusCode FactorLUCouplingPart(const LUFactor<T>&, const NorvMatrix<T>&, Carver); \
  template NorvStatusCode FactorSingleton(const LUFactor<T>&, int);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
