// The cost model that decides whether two fronts are better factored as one.
#pragma once

#include "symbolic/cost_model.h"

#include <compare>

namespace norv {

// In blocks.
struct FrontShape {
  int pivots;
  int lowerRows;
  int upperColumns;

  auto operator<=>(const FrontShape&) const = default;
};

// The arithmetic at the speed that a kernel of this width reaches, a fixed overhead, and the
// handling of the contribution block.
inline float EstimateFrontCost(int blockSize, FrontShape front) {
  const double w = double(front.pivots) * blockSize;
  const double r = double(front.lowerRows) * blockSize;
  const double c = double(front.upperColumns) * blockSize;
  const float pivotBlock = 2.0f / 3.0f * float(w) * float(w) * float(w);
  const double flops = r * c + 0.5 * (w - 1) * c * w + 0.5 * (w + 1) * r * w + pivotBlock;
  return float(flops) / KernelEfficiency(uint64_t(w)) + kFrontOverhead +
         kPassingCost * float(r * c);
}

}  // namespace norv
