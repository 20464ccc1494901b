// Among themselves the marked supernodes are an ordinary multifrontal factorization. Its matrix is
// the Schur complement that the clean ones leave, which is never formed as a whole.
//
// An index of that complement is *due* at the first marked supernode that has it as a candidate:
// its own, or the one that inherits it from a clean child. Each element goes to the front at which
// its row or its column is due first, and thus to exactly one. From there on, delayed or not, it
// travels in the contribution blocks.
//
// A marked front holds no index that a clean supernode eliminates: the update lists lead from every
// supernode to the owners of all its rows and columns, and the marks follow them.

#include "update/rebuild.h"

#include "lu/front_builder.h"
#include "update/left_looking.h"

#include <algorithm>

namespace norv {
namespace {

template <Element T>
class Rebuild {
 public:
  Rebuild(const LUFactor<T>& factor, const NorvMatrix<T>& matrix, UpdatePlan& plan,
          Carver workspace)
      : factor_(factor),
        matrix_(matrix),
        plan_(plan),
        due_(plan.surrenderEliminators()),
        builder_(factor, matrix, workspace, Carver(nullptr, 0)),
        waiting_(workspace, factor.symbolic.supernodeCount),
        product_(factor.symbolic, workspace) {}

  NorvStatusCode run() {
    const int count = factor_.symbolic.supernodeCount;
    for (int s = 0; s < count; ++s) setDue(factor_.front(s));

    NorvStatusCode status = NorvStatusSuccess;
    for (int s = 0; s < count && status == NorvStatusSuccess; ++s) {
      if (plan_.isMarked(s)) {
        status = rebuild(s);
      } else {
        sendOn(factor_.front(s), s);
      }
    }
    return status;
  }

 private:
  static constexpr int kEliminated = -1;

  // In ascending order, so that a clean heir has the last word on the pivots that it inherits.
  void setDue(const LUFront<T>& front) {
    const int s = front.supernode;
    for (const LUAxis axis : kLUAxes) {
      const std::span<int32_t> due = due_[axis];
      if (plan_.isMarked(s)) {
        const int ownCount = front.pivotCount - front.inheritedDelayed;
        std::ranges::fill(due.subspan(front[axis].firstOwnPivot, ownCount), s);
      } else {
        front[axis].forEach(0, front.pivotCount, [&](int place, int index) {
          due[index] =
              place < front.eliminatedCount ? kEliminated : factor_.symbolic.wholeBlockConsumer(s);
        });
      }
    }
  }

  // Has a clean source wait where its next index after s is due, if it has both a row and a column
  // left.
  void sendOn(const LUFront<T>& source, int s) {
    if (source.eliminatedCount == 0) return;
    RowsAndColumns<int> next = {WaitingSources::kNowhere, WaitingSources::kNowhere};
    for (const LUAxis axis : kLUAxes) {
      ForEachUneliminated(source, axis, [&](int, int index) {
        if (due_[axis][index] > s) next[axis] = std::min(next[axis], due_[axis][index]);
      });
      if (next[axis] == WaitingSources::kNowhere) return;
    }
    waiting_.add(source.supernode, std::min(next.rows, next.columns));
  }

  NorvStatusCode rebuild(int s) {
    std::optional<LUFront<T>> front = builder_.assemble(s);
    if (!front) return NorvStatusIncomplete;
    if (front->inheritedDelayed > 0 || front->hasExtraIndices()) assembleDelayedEntries(*front);
    if (!waiting_.allOf(s, [&](int source) { return subtract(factor_.front(source), *front); }))
      return NorvStatusIncomplete;
    waiting_.drain(s, [&](int source) { sendOn(factor_.front(source), s); });
    return builder_.eliminate(*front);
  }

  // The builder knows nothing of the entries in the rows and columns that clean supernodes delayed.
  void assembleDelayedEntries(const LUFront<T>& front) {
    const LUFrontMaps& maps = builder_.maps();
    ForEachEntryWithin(factor_, matrix_, maps, front.supernode, [&](int row, int column, T value) {
      if (std::min(due_.rows[row], due_.columns[column]) == front.supernode)
        front(maps.rows[row], maps.columns[column]) = value;
    });
  }

  bool subtract(const LUFront<T>& source, const LUFront<T>& front) {
    const int s = front.supernode;
    // The places, counted from `origin`, of the indices that are due from `first` to `last`.
    const auto places = [&](LUAxis axis, int first, int last, int origin = 0) {
      return [=, due = due_[axis], &map = builder_.maps()[axis]](int index) {
        return first <= due[index] && due[index] <= last ? map[index] - origin
                                                         : LUFrontMap::kAbsent;
      };
    };
    constexpr int kEnd = WaitingSources::kNowhere;
    return product_.subtract(source, LUAxis::kRows, front.lower, places(LUAxis::kRows, s, kEnd),
                             places(LUAxis::kColumns, s, s)) &&
           product_.subtract(source, LUAxis::kColumns, front.upper,
                             places(LUAxis::kColumns, s + 1, kEnd, front.pivotCount),
                             places(LUAxis::kRows, s, s));
  }

  const LUFactor<T>& factor_;
  const NorvMatrix<T>& matrix_;
  const UpdatePlan& plan_;
  const RowsAndColumns<std::span<int32_t>> due_;
  LUFrontBuilder<T> builder_;
  WaitingSources waiting_;
  StoredProduct<T> product_;
};

}  // namespace

template <Element T>
NorvStatusCode RebuildMarkedSupernodes(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                                       UpdatePlan& plan, Carver workspace) {
  return Rebuild<T>(factor, matrix, plan, workspace).run();
}

#define NORV_INSTANTIATE(T, Suffix)                                                         \
  template NorvStatusCode RebuildMarkedSupernodes(const LUFactor<T>&, const NorvMatrix<T>&, \
                                                  UpdatePlan&, Carver);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
