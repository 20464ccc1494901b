// With R the changed rows of a supernode, P its pivot columns and L11 U11 its pivot block,
//
//     L(R, :) = (A(R, P) - sum over t of L_t(R, :) U_t(:, P)) U11^-1.
//
// The terms come from the earlier supernodes that hold a changed row, stale or not. Changed columns
// are the mirror image, so the code speaks of *lines* along its axis, and of the pivots across it.

#include "update/refresh.h"

#include "dense/blas.h"
#include "update/left_looking.h"

#include <algorithm>
#include <cmath>

namespace norv {
namespace {

// Such a pivot stands for a row and a column that were negligible, and may now not be.
template <Element T>
bool HasInfinitePivot(const LUFront<T>& front) {
  for (int p = 0; p < front.eliminatedCount; ++p) {
    if (std::isinf(std::real(front.lower(p, p)))) return true;
  }
  return false;
}

template <Element T>
bool Exceeds(MatrixView<T> values, double limit) {
  for (int j = 0; j < values.columns(); ++j) {
    if (std::ranges::any_of(values.column(j), [&](T x) { return std::abs(x) > limit; }))
      return true;
  }
  return false;
}

template <Element T>
class Refresh {
 public:
  Refresh(const LUFactor<T>& factor, const NorvMatrix<T>& matrix, LUAxis axis, UpdatePlan& plan,
          Carver workspace)
      : factor_(factor),
        matrix_(matrix),
        axis_(axis),
        plan_(plan),
        maps_{{workspace, int(factor.symbolic.scalarDimension)},
              {workspace, int(factor.symbolic.scalarDimension)}},
        waiting_(workspace, factor.symbolic.supernodeCount),
        product_(factor.symbolic, workspace),
        lines_(factor.symbolic.options) {}

  // Returns false after a failed allocation.
  bool run() {
    for (int s = 0; s < factor_.symbolic.supernodeCount; ++s) {
      plan_.inheritMark(s);
      const LUFront<T> front = factor_.front(s);
      const bool holdsLines = !plan_.isMarked(s) && front.eliminatedCount > 0 && selectLines(front);
      if (holdsLines && plan_.isStale(axis_, s) && !refresh(front)) return false;

      waiting_.drain(s, [&](int source) { sendOn(factor_.front(source), s); });
      if (holdsLines && !plan_.isMarked(s)) sendOn(front, s);
    }
    return true;
  }

 private:
  // Numbers the changed lines that the front holds. Returns whether there are any.
  bool selectLines(const LUFront<T>& front) {
    LUFrontMap& lines = maps_[axis_];
    lines.clear();
    ForEachUneliminated(front, axis_, [&](int, int index) {
      if (plan_.isChanged(axis_, index)) lines.append(index);
    });
    return !lines.indices().empty();
  }

  // Has a source wait at the next clean supernode after s that eliminates one of its indices
  // across. That one's lines depend on the source's, and are stale if these were.
  void sendOn(const LUFront<T>& source, int s) {
    int next = WaitingSources::kNowhere;
    ForEachUneliminated(source, Other(axis_), [&](int, int index) {
      const int target = plan_.eliminator(Other(axis_), index);
      if (target > s && !plan_.isMarked(target)) next = std::min(next, target);
    });
    if (next == WaitingSources::kNowhere) return;
    waiting_.add(source.supernode, next);
    if (plan_.isStale(axis_, source.supernode)) plan_.setStale(axis_, next);
  }

  bool refresh(const LUFront<T>& front) {
    if (HasInfinitePivot(front)) {
      plan_.mark(front.supernode);
      return true;
    }
    if (!assembleLines(front)) return false;

    const int e = front.eliminatedCount;
    const MatrixView<T> pivotBlock = front.lower.block(0, 0, e, e);
    const MatrixView<T> lines = lines_.view();
    if (axis_ == LUAxis::kColumns) {
      dense::Trsm(CblasRight, CblasLower, CblasTrans, CblasUnit, pivotBlock, lines);
    } else {
      dense::Trsm(CblasRight, CblasUpper, CblasNoTrans, CblasNonUnit, pivotBlock, lines);
      if (Exceeds(lines, 1 / factor_.storage.options.pivotThreshold)) plan_.mark(front.supernode);
    }
    ForEachUneliminated(front, axis_, [&](int place, int index) {
      if (!maps_[axis_].holds(index)) return;
      for (int p = 0; p < e; ++p)
        FactorElement(front, axis_, place, p) = lines(maps_[axis_][index], p);
    });
    return true;
  }

  // Forms the bracket, with a row for each line and a column for each pivot.
  bool assembleLines(const LUFront<T>& front) {
    const LUFrontMap& lineMap = maps_[axis_];
    LUFrontMap& pivotMap = maps_[Other(axis_)];
    pivotMap.clear();
    front[Other(axis_)].forEach(0, front.eliminatedCount,
                                [&](int, int index) { pivotMap.append(index); });
    if (!lines_.resize(int(lineMap.indices().size()), front.eliminatedCount)) return false;

    const MatrixView<T> lines = lines_.view();
    lines.fill(0);
    ForEachEntryWithin(factor_, matrix_, maps_, front.supernode, [&](int row, int column, T value) {
      const RowsAndColumns<int> index = {row, column};
      lines(lineMap[index[axis_]], pivotMap[index[Other(axis_)]]) = value;
    });
    return waiting_.allOf(front.supernode, [&](int source) {
      return product_.subtract(
          factor_.front(source), axis_, lines, [&](int index) { return lineMap.find(index); },
          [&](int index) { return pivotMap.find(index); });
    });
  }

  const LUFactor<T>& factor_;
  const NorvMatrix<T>& matrix_;
  const LUAxis axis_;
  UpdatePlan& plan_;
  LUFrontMaps maps_;  // The lines and the pivots of the supernode at hand.
  WaitingSources waiting_;
  StoredProduct<T> product_;
  ScratchMatrix<T> lines_;
};

}  // namespace

template <Element T>
NorvStatusCode RefreshCleanSupernodes(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                                      LUAxis axis, UpdatePlan& plan, Carver workspace) {
  if (!plan.anyChanged(axis)) return NorvStatusSuccess;
  return Refresh<T>(factor, matrix, axis, plan, workspace).run() ? NorvStatusSuccess
                                                                 : NorvStatusIncomplete;
}

#define NORV_INSTANTIATE(T, Suffix)                                                                \
  template NorvStatusCode RefreshCleanSupernodes(const LUFactor<T>&, const NorvMatrix<T>&, LUAxis, \
                                                 UpdatePlan&, Carver);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
