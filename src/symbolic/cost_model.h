// What the three analyses assume alike when they weigh one large front against two small ones. The
// unit is the time of a floating-point operation at peak speed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace norv {

// Of any front, however small.
inline constexpr float kFrontOverhead = 256;

// Of each element that a front passes on to later ones.
inline constexpr float kPassingCost = 4;

// The share of its peak speed that a dense kernel is taken to reach on so many scalar columns.
inline float KernelEfficiency(uint64_t columns) {
  return std::min(1.0f, float(std::log2(double(columns)) / 10 + 0.1));
}

}  // namespace norv
