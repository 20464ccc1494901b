// The two kernels that never delay a pivot, and so keep the structure that the analysis found.

#include "lu/elimination.h"
#include "lu/kernels.h"

#include <cmath>
#include <limits>

namespace norv {
namespace {

// choosePivot puts the pivot of the next column on its diagonal.
template <Element T>
int EliminateInOrder(const LUFront<T>& front, const LUKernelScratch<T>& scratch, auto choosePivot) {
  LUElimination<T> elimination(front, scratch);
  while (elimination.next() < front.pivotCount) {
    // The last panel may be narrower: if the width were 32, 70 pivots would be split at 32 and 64,
    // leaving a panel of 6.
    const int end = std::min(elimination.next() + kLUPanelWidth, front.pivotCount);
    elimination.beginPanel(end);
    for (int c = elimination.next(); c < end; ++c) {
      choosePivot(elimination);
      // Columns 0 to c - 1 are done, so c is the count of pivots: a zero in column 5 returns 5.
      // NaN needs its own test, as it compares unequal to zero. This exit skips endPanel and
      // finish, so a count below pivotCount means an unfinished front.
      if (const T pivot = elimination.column()[c]; pivot == T(0) || IsNaN(pivot)) return c;
      elimination.eliminate();
    }
    elimination.endPanel();
  }
  return elimination.finish();
}

}  // namespace

template <Element T>
int FactorLUFrontNoPivoting(const LUFront<T>& front, const LUPivotRules&,
                            const LUKernelScratch<T>& scratch) {
  // With nothing to choose, the diagonal entry is taken as it stands, and the check in
  // EliminateInOrder is what stops at a bad one.
  return EliminateInOrder(front, scratch, [](LUElimination<T>&) {});
}

template <Element T>
int FactorLUFrontLocalPivoting(const LUFront<T>& front, const LUPivotRules& rules,
                               const LUKernelScratch<T>& scratch) {
  return EliminateInOrder(front, scratch, [&](LUElimination<T>& elimination) {
    const int c = elimination.next();
    const VectorView<T> column = elimination.column();
    // Both the test and the search end at pivotCount. Rows of the contribution are never swapped
    // in, which keeps the front's structure fixed.
    if (!IsNegligible(column, c, front.pivotCount, rules.zeroThreshold))
      return elimination.swapRow(FindLargest(column, c, front.pivotCount).place);
    // About 1.5e-8 in double precision and 3.5e-4 in single. Clearing the pivot rows below keeps
    // their negligible entries from being divided by so small a pivot; rows from pivotCount on
    // keep their values.
    column[c] = std::sqrt(std::numeric_limits<Real<T>>::epsilon());
    for (int r = c + 1; r < front.pivotCount; ++r) column[r] = 0;
  });
}

#define NORV_INSTANTIATE(T, Suffix)                                               \
  template int FactorLUFrontNoPivoting(const LUFront<T>&, const LUPivotRules&,    \
                                       const LUKernelScratch<T>&);                \
  template int FactorLUFrontLocalPivoting(const LUFront<T>&, const LUPivotRules&, \
                                          const LUKernelScratch<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
