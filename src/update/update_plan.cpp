/*
 * Works out which supernodes of an LU factor must be factored anew and which need only some rows
 * or columns recomputed. The constructor maps indices to the supernodes that eliminate them,
 * recordChange looks a changed entry up in those maps to set marks and flags, and inheritMark
 * passes marks on to the receivers. The changes must all be recorded before the marks are spread,
 * in ascending order.
 */
#include "update/update_plan.h"

#include <algorithm>

namespace norv {

template <Element T>
UpdatePlan::UpdatePlan(const LUFactor<T>& factor, Carver& workspace)
    : symbolic_(factor.symbolic),
      refactorMark_(workspace.takeFilled(symbolic_.supernodeCount, false)) {
  for (const LUAxis axis : kLUAxes) {
    // The eliminators are taken unfilled, since the loop below writes them from the pivots of each
    // front; the flags must start out false.
    axes_[axis] = {workspace.take<int32_t>(symbolic_.scalarDimension),
                   workspace.takeFilled(symbolic_.scalarDimension, false),
                   workspace.takeFilled(symbolic_.supernodeCount, false)};
  }
  for (int s = 0; s < symbolic_.supernodeCount; ++s) {
    const LUFront<T> front = factor.front(s);
    for (const LUAxis axis : kLUAxes) {
      front[axis].forEach(0, front.eliminatedCount,
                          [&](int, int index) { axes_[axis].eliminator[index] = s; });
    }
  }
}

void UpdatePlan::recordChange(int row, int column) {
  const int ofRow = eliminator(LUAxis::kRows, row);
  const int ofColumn = eliminator(LUAxis::kColumns, column);
  mark(std::max(ofRow, ofColumn));
  // With one supernode for both indices the entry lies in its pivot block, which the mark already
  // covers.
  if (ofRow == ofColumn) return;

  // If supernode 5 eliminates the row and 2 the column, the entry lies in the L of 2: 5 is marked,
  // the row is changed, and the L of 2 is stale.
  const bool inL = ofColumn < ofRow;
  Axis& axis = inL ? axes_.rows : axes_.columns;
  axis.changed[inL ? row : column] = true;
  axis.stale[std::min(ofRow, ofColumn)] = true;
  axis.anyChanged = true;
}

void UpdatePlan::inheritMark(int s) {
  const EntryRange updates = symbolic_.updatesOf(s);
  for (int64_t e = updates.begin; e < updates.end && !refactorMark_[s]; ++e)
    refactorMark_[s] = refactorMark_[symbolic_.updateSource[e]];
}

#define NORV_INSTANTIATE(T, Suffix) template UpdatePlan::UpdatePlan(const LUFactor<T>&, Carver&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
