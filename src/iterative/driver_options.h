// The options that the one-call solves of all three methods read alike.
#pragma once

#include "dense/element.h"

#include <norv/iterative_method.h>

#include <algorithm>
#include <limits>

namespace norv {

// Narrowed first, so that a value which underflows takes the default too.
template <Element T>
Real<T> RelativeTolerance(double option) {
  const auto tolerance = Real<T>(option);
  if (tolerance == 0) return std::sqrt(std::numeric_limits<Real<T>>::epsilon());
  return std::max<Real<T>>(tolerance, 0);
}

// Progress is shown at every step of the first period, and from then on once per period.
inline bool IsProgressDue(int steps, int period) { return steps < period || steps % period == 0; }

// Formats a line for the handler, if there is one.
[[gnu::format(printf, 2, 3)]] void ReportProgress(NorvStatusHandler handler, const char* format,
                                                  ...);

}  // namespace norv
