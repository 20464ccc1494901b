// The multifrontal step: one supernode from nothing to its factors and its contribution block.
#pragma once

#include "core/carver.h"
#include "lu/contribution_block.h"
#include "lu/delayed_indices.h"
#include "lu/extend_add.h"
#include "lu/factor.h"
#include "lu/front_map.h"

#include <optional>
#include <span>

namespace norv {

// Serves one run over the supernodes, or over some of them, in ascending order. Contribution blocks
// that are left when it goes are released.
template <Element T>
class LUFrontBuilder {
 public:
  // Takes 48 * scalarDimension + 8 * supernodeCount bytes of the workspace. `tail` is where new
  // supernode blocks are carved as long as they fit; it may be empty.
  LUFrontBuilder(const LUFactor<T>& factor, const NorvMatrix<T>& matrix, Carver& workspace,
                 Carver tail);

  // Sizes and places the front of s, and fills it with the entries of the matrix in the supernode's
  // own rows and columns. Reports a failed allocation, and then returns nothing.
  std::optional<LUFront<T>> assemble(int s);

  // Adds what the earlier fronts of this run have left for it, and factors it.
  NorvStatusCode eliminate(LUFront<T>& front);

  // The places in the front last assembled.
  const LUFrontMaps& maps() const { return maps_; }

 private:
  void countDelayedIndices(int s);
  bool placeBlock(const LUFront<T>& shape);
  void writePermutations(const LUFront<T>& front) const;
  bool createContribution(LUFront<T>& front);

  const LUFactor<T> factor_;
  const LUSymbolicRecord& symbolic_;
  const NorvMatrix<T>& matrix_;
  Carver tail_;
  LUContributionTable<T> blocks_;
  LUFrontMaps maps_;
  RowsAndColumns<DelayedIndexList> extra_;
  std::span<LURoute> routes_;
  int diagonalBlock_ = 0;
};

}  // namespace norv
