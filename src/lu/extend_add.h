// Extend-add: adding a piece of what an earlier front left into the front being assembled.
#pragma once

#include "lu/contribution_block.h"
#include "lu/factor.h"
#include "lu/front_map.h"

#include <cstdint>
#include <span>

namespace norv {

// The places that one row or column has in two fronts.
struct LURoute {
  int32_t from;
  int32_t to;
};

// The front being assembled.
template <Element T>
struct LUTarget {
  const LUFront<T>& front;
  const LUFrontMaps& maps;
  std::span<LURoute> scratch;        // One for each row of the front,
  std::span<LURoute> columnScratch;  // and one for each column.
};

// Carries out one entry of the target's update list, and releases what no later front will need of
// its source. Does nothing if the source has no block in the table.
template <Element T>
void ExtendAdd(const LUFactor<T>& factor, const LUUpdate& update, LUContributionTable<T>& blocks,
               const LUTarget<T>& target);

}  // namespace norv
