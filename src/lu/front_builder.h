// The multifrontal step: one supernode from nothing to its factors and its contribution block.
#pragma once

#include "core/carver.h"
#include "lu/contribution_block.h"
#include "lu/delayed_indices.h"
#include "lu/elimination.h"
#include "lu/extend_add.h"
#include "lu/factor.h"
#include "lu/front_map.h"

#include <optional>
#include <span>

namespace norv {

// Serves one run over the supernodes, or over some of them, in ascending order. Contribution blocks
// that are left when it goes are released.
//
// A front is worked on in its supernode's block if that is large enough, else in a new one carved
// from the tail, else in scratch memory that serves the whole run. Once factored, it keeps only its
// factors: a block carved for it gives back the rest of its room, and factors worked on in scratch
// move to a block of their size.
template <Element T>
class LUFrontBuilder {
 public:
  // Takes 56 * scalarDimension + 8 * supernodeCount bytes of the workspace. `tail` is where new
  // supernode blocks are carved as long as they fit; it may be empty.
  LUFrontBuilder(const LUFactor<T>& factor, const NorvMatrix<T>& matrix, Carver& workspace,
                 Carver tail);

  // Sizes and places the front of s, and fills it with the entries of the matrix in the supernode's
  // own rows and columns. Reports a failed allocation, and then returns nothing.
  std::optional<LUFront<T>> assemble(int s);

  // Adds what the earlier fronts of this run have left for it, and factors it. The front then
  // describes the factored block.
  NorvStatusCode eliminate(LUFront<T>& front);

  // The places in the front last assembled.
  const LUFrontMaps& maps() const { return maps_; }

 private:
  enum class Workplace { kOwnBlock, kTail, kScratch };

  void countDelayedIndices(int s);
  LUSupernodeBlock* placeFront(const LUFront<T>& shape);
  void writePermutations(const LUFront<T>& front) const;
  bool createContribution(LUFront<T>& front);
  bool prepareKernelScratch(const LUFront<T>& front);
  NorvStatusCode keepFactorsOnly(LUFront<T>& front);
  bool moveFactorsFromScratch(LUFront<T>& front);

  // What the block of s can hold. One in the tail always has the room of its front as analysed.
  CheckedSize capacity(int s, const LUSupernodeBlock* block) const;
  // The room that a block placed in the tail keeps for a factored front.
  CheckedSize keptBytes(const LUFront<T>& front) const;
  LUSupernodeBlock* carve(CheckedSize bytes);
  void releaseIfApart(LUSupernodeBlock* block) const;

  const LUFactor<T> factor_;
  const LUSymbolicRecord& symbolic_;
  const NorvMatrix<T>& matrix_;
  Carver tail_;
  Allocation scratch_;
  Workplace workplace_ = Workplace::kOwnBlock;
  LUSupernodeBlock* workBlock_ = nullptr;
  LUContributionTable<T> blocks_;
  LUFrontMaps maps_;
  RowsAndColumns<DelayedIndexList> extra_;
  RowsAndColumns<std::span<LURoute>> routes_;
  Allocation kernelMemory_;  // Grows to the largest front's needs.
  LUKernelScratch<T> kernelScratch_;
  int diagonalBlock_ = 0;
};

}  // namespace norv
