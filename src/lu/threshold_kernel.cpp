// Threshold partial pivoting with delays. A pivot must be at least pivotThreshold times the largest
// element of its column. The diagonal is taken if it passes, else the largest of the pivot rows;
// the other rows count in the test but are not fully summed, so they cannot supply the pivot.
//
// A candidate that fails changes places with the last one of its panel that is still untried. It
// gets another chance at the start of the next panel, or in the next sweep over the last one.

#include "lu/elimination.h"
#include "lu/kernels.h"

#include <limits>
#include <optional>

namespace norv {
namespace {

template <Element T>
class ThresholdPivoting {
 public:
  ThresholdPivoting(const LUFront<T>& front, const LUPivotRules& rules,
                    const LUKernelScratch<T>& scratch)
      : front_(front), rules_(rules), elimination_(front, scratch) {}

  int run() {
    while (left() > kLUPanelWidth && factorLUPanelThresholdPivoting()) continue;
    factorLULastPanelThresholdPivoting();

    // A caller's ordering can leave a singleton inside a diagonal block: a front with rows below
    // its pivot, but no heir. It updates nothing, so large multipliers do no harm.
    if (left() > 0 && !rules_.mayDelay) {
      weighsOtherRows_ = false;
      factorLULastPanelThresholdPivoting();
    }
    return elimination_.finish();
  }

 private:
  struct ColumnTest {
    bool negligible;
    std::optional<int> pivotRow;
  };

  int left() const { return front_.pivotCount - elimination_.next(); }

  bool factorLUPanelThresholdPivoting() {
    const int end = elimination_.next() + kLUPanelWidth;
    elimination_.beginPanel(end);
    const bool progress = sweep(end);
    elimination_.endPanel();
    return progress;
  }

  void factorLULastPanelThresholdPivoting() {
    elimination_.beginPanel(front_.pivotCount);
    while (sweep(front_.pivotCount)) continue;
    elimination_.endPanel();
  }

  // Tries each candidate before `end` once. Returns whether a true pivot was found.
  bool sweep(int end) {
    const bool lastPanel = end == front_.pivotCount;
    bool progress = false;
    while (elimination_.next() < end) {
      const ColumnTest test = testColumn();
      if (test.pivotRow) {
        elimination_.swapRow(*test.pivotRow);
        elimination_.eliminate();
        progress = true;
      } else if (test.negligible && lastPanel &&
                 elimination_.rowIsNegligible(rules_.zeroThreshold)) {
        eliminateWithInfinitePivot();
      } else {
        elimination_.swapCandidate(--end);
      }
    }
    return progress;
  }

  ColumnTest testColumn() {
    const int c = elimination_.next();
    const VectorView<T> column = elimination_.column();
    const double diagonal = std::abs(column[c]);
    const LargestElement rival = FindLargest(column, c + 1, front_.pivotCount);
    const double largest =
        std::max(rival.magnitude, FindLargest(column, front_.pivotCount, column.size()).magnitude);
    if (largest < rules_.zeroThreshold && isNegligible(column, c)) return {true, {}};

    const double needed =
        weighsOtherRows_ ? rules_.pivotThreshold * largest
                         : std::max(rules_.pivotThreshold * rival.magnitude, rules_.zeroThreshold);
    const auto passes = [&](double magnitude) { return magnitude >= needed && magnitude > 0; };
    if (passes(diagonal)) return {false, c};
    if (passes(rival.magnitude)) return {false, rival.place};
    return {false, {}};
  }

  bool isNegligible(VectorView<T> line, int begin) const {
    return IsNegligible(line, begin, line.size(), rules_.zeroThreshold);
  }

  // The unknown drops out of the system, and the solve sets it to zero.
  void eliminateWithInfinitePivot() {
    const int c = elimination_.next();
    const VectorView<T> column = elimination_.column();
    for (int i = c + 1; i < column.size(); ++i) column[i] = 0;
    column[c] = std::numeric_limits<Real<T>>::infinity();
    elimination_.clearRow();
    elimination_.eliminate();
  }

  const LUFront<T>& front_;
  const LUPivotRules& rules_;
  LUElimination<T> elimination_;
  bool weighsOtherRows_ = true;
};

}  // namespace

template <Element T>
int FactorLUFrontThresholdPivoting(const LUFront<T>& front, const LUPivotRules& rules,
                                   const LUKernelScratch<T>& scratch) {
  return ThresholdPivoting<T>(front, rules, scratch).run();
}

#define NORV_INSTANTIATE(T, Suffix)                                                   \
  template int FactorLUFrontThresholdPivoting(const LUFront<T>&, const LUPivotRules&, \
                                              const LUKernelScratch<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
