// The Schur complement that a front leaves, from its assembly until later fronts have taken it.
//
// It may go in pieces: slices of rows, slices of columns, and at last whatever is left. Which rows
// and columns of the structure each consumer takes is fixed by the analysis; the extra ones go to
// the first consumer that holds them, and are flagged then. The candidates that the front delays
// are part of it: once the front is factored, they are kept here and nowhere else, until the front
// that takes the whole block inherits them.
#pragma once

#include "core/allocation.h"
#include "core/carver.h"
#include "lu/front.h"
#include "symbolic/lu/record.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace norv {

// What a block knows about its rows, or its columns.
struct LUContributionAxis {
  // How many no slice has taken yet. A consumer lowers it once it has read its slice.
  std::atomic<int32_t> remaining = 0;

  // By extra index: whether a slice has taken it, and the supernode that has it as a candidate.
  std::span<uint8_t> extraFlags = {};
  std::span<int32_t> extraTags = {};
};

template <Element T>
struct LUContributionBlock : RowsAndColumns<LUContributionAxis> {
  // Column-major. Gone as soon as all rows or all columns are taken, although the delayed pivots of
  // the front may still have to be passed on.
  Allocation values;

  // Of a factored front that delays candidates, their columns from the first delayed row down, then
  // their rows right of all candidates, transposed like `upper`. Lasts as long as the block.
  Allocation delayed;

  // A shared block has flags or delayed pivots, and admits one consumer at a time.
  bool shared = false;
  std::atomic<uint8_t> lock = 0;  // Its release publishes the flags.
};

template <Element T>
void LockContributionBlock(LUContributionBlock<T>& block) {
  while (block.shared && block.lock.exchange(1)) block.lock.wait(1, std::memory_order_relaxed);
}

template <Element T>
void UnlockContributionBlock(LUContributionBlock<T>& block) {
  if (!block.shared) return;
  block.lock.store(0, std::memory_order_release);
  block.lock.notify_one();
}

// What a factored front passes on, by its own places: its rows and columns from the first delayed
// candidate on.
template <Element T>
class LUPassedOn {
 public:
  LUPassedOn(const LUFront<T>& source, const LUContributionBlock<T>& block);

  int firstDelayed() const { return e_; }
  int pivotCount() const { return k_; }

  // A delayed column, from the first delayed row down.
  std::span<const T> delayedColumn(int j) const { return delayedColumns_.column(j - e_); }

  // A delayed row, right of the candidates.
  std::span<const T> delayedRow(int i) const { return delayedRows_.column(i - e_); }

  // A column right of the candidates, below them.
  std::span<const T> contributionColumn(int j) const { return contribution_.column(j - k_); }

 private:
  int e_;
  int k_;
  MatrixView<T> delayedColumns_;
  MatrixView<T> delayedRows_;
  MatrixView<T> contribution_;
};

// Owns the live blocks of one run over the supernodes.
template <Element T>
class LUContributionTable {
 public:
  // Takes 8 bytes for each supernode.
  LUContributionTable(Carver& carve, const LUSymbolicRecord& symbolic);
  LUContributionTable(const LUContributionTable&) = delete;
  LUContributionTable& operator=(const LUContributionTable&) = delete;
  ~LUContributionTable();

  // NULL if the supernode has none, or no longer.
  LUContributionBlock<T>* operator[](int s) const { return blocks_[s]; }

  // Gives the front a contribution of zeros; the tags are for the caller to fill in. Reports a
  // failed allocation, and then returns false.
  [[nodiscard]] bool create(LUFront<T>& front);

  // Copies the delayed candidates of a front that its kernel has just left, before the front is
  // cut down to its factors. Reports a failed allocation, and then returns false.
  [[nodiscard]] bool keepDelayed(const LUFront<T>& front);

  void release(int s);

 private:
  const LUSymbolicRecord& symbolic_;
  std::span<LUContributionBlock<T>*> blocks_;
};

}  // namespace norv
