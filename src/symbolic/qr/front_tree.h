// Groups the block columns into fronts: the elimination tree of F^T F, with a child merged into its
// parent wherever that stores no zeros or is expected to save time.
#pragma once

#include "symbolic/qr/factored_pattern.h"

namespace norv {

// Each array has an entry for each block column, `starts` one more.
struct FrontTree {
  Permutation ordering;
  std::span<int32_t> parent;
  std::span<int32_t> count;   // The weight of the columns of each front.
  std::span<int32_t> starts;  // The block position of each front's first pivot.
  int frontCount = 0;

  int blockPivots(int f) const { return starts[f + 1] - starts[f]; }
};

// Completes a tree of which only the ordering is set, and adapts that to the fronts. Returns false
// if the pattern shows that F cannot have full rank. `work` lends 5n + m + 1 32-bit entries.
[[nodiscard]] bool FormQRFronts(const FactoredPattern& pattern, bool amalgamate, FrontTree& tree,
                                Carver work);

}  // namespace norv
