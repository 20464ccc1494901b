// A sum of n terms, taken one by one, gathers up to n rounding errors. A front can have millions of
// rows, and in single precision that would leave two correct digits. Summing runs of about sqrt(n)
// terms apart, and then adding up the runs, gathers only 2 sqrt(n) errors.
#pragma once

#include <algorithm>
#include <cmath>

namespace norv::dense {

// Calls sumRun(runFirst, runEnd) for consecutive runs of the terms from `first` up to `end`.
void ForEachRun(int first, int end, auto sumRun) {
  constexpr int kShortest = 64;
  const int length = end - first <= kShortest * kShortest ? kShortest : int(std::sqrt(end - first));
  while (first < end) {
    const int runEnd = first + std::min(length, end - first);
    sumRun(first, runEnd);
    first = runEnd;
  }
}

}  // namespace norv::dense
