// What a change of entries does to the supernodes of an LU factor.
//
// An entry lies in the factors of whichever supernode eliminates its row or its column first. The
// one that eliminates the other of the two is *marked*, to be factored anew, and so is everything
// that receives from a marked supernode. The rest are *clean*.
//
//     +-----+-----------+
//     |  s  |     x     |     The change x alters its column in the U of s, and in the U of those
//     +-----+-----+-----+     supernodes between s and t that s passes rows to. It reaches no
//           |  t        |     pivot block before that of t.
//
// So a clean supernode keeps its pivots, and at most needs the *changed* rows of its L and the
// changed columns of its U recomputed. Those rows and columns all belong to marked supernodes.
#pragma once

#include "core/carver.h"
#include "lu/factor.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

namespace norv {

class UpdatePlan {
 public:
  // Starts with no change. Takes 10 bytes for each index and 3 for each supernode.
  template <Element T>
  UpdatePlan(const LUFactor<T>& factor, Carver& workspace);

  // For an entry of a diagonal block, by its two indices.
  void recordChange(int row, int column);

  // The supernode that eliminated an index before the update.
  int eliminator(LUAxis axis, int index) const { return axes_[axis].eliminator[index]; }

  // Gives those two arrays away, for a last pass to overwrite.
  RowsAndColumns<std::span<int32_t>> surrenderEliminators() {
    return {std::exchange(axes_.rows.eliminator, {}), std::exchange(axes_.columns.eliminator, {})};
  }

  bool isChanged(LUAxis axis, int index) const { return axes_[axis].changed[index]; }
  bool anyChanged(LUAxis axis) const { return axes_[axis].anyChanged; }

  // Whether the changed rows of a supernode's L, or the changed columns of its U, are out of date.
  bool isStale(LUAxis axis, int s) const { return axes_[axis].stale[s]; }
  void setStale(LUAxis axis, int s) { axes_[axis].stale[s] = true; }

  bool isMarked(int s) const { return refactorMark_[s]; }
  bool anyMarked() const { return std::ranges::find(refactorMark_, true) != refactorMark_.end(); }
  void mark(int s) { refactorMark_[s] = true; }

  // Marks s if one of its sources is marked. Those are earlier, so one ascending sweep will do.
  void inheritMark(int s);

 private:
  struct Axis {
    std::span<int32_t> eliminator;
    std::span<bool> changed;
    std::span<bool> stale;
    bool anyChanged = false;
  };

  const LUSymbolicRecord& symbolic_;
  std::span<bool> refactorMark_;
  RowsAndColumns<Axis> axes_;
};

}  // namespace norv
