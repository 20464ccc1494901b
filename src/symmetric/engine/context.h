// What the supernodes of one numeric factorization share, and what each worker has to itself.
#pragma once

#include "core/carver.h"
#include "platform/wait.h"
#include "symbolic/symmetric/sizes.h"
#include "symmetric/engine/tile_tasks.h"
#include "symmetric/supernode_view.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace norv {

// A task that waits runs others on the same scratch, so nothing in it may be needed across a wait.
template <Element T>
struct WorkerScratch {
  std::span<T> updatePanel;       // panelWidth x panelWidth
  std::span<int32_t> rowTargets;  // panelWidth
  std::span<int32_t> rowMap;      // By matrix index.
  std::span<T> kernelScratch;
  std::span<int32_t> columnCounts;  // For threshold pivoting, one per column of the matrix.
};

template <Element T>
struct SupernodeFactorContext {
  SymmetricFactor<T> factor;
  const NorvMatrix<T>& matrix;
  int panelWidth;
  std::span<const int32_t> supernodeOfColumn;  // By matrix index.
  std::span<const WorkerScratch<T>> scratch;   // By worker.

  // Only in a parallel run. The locks guard the additions to the blocks.
  std::span<platform::SpinLock> supernodeLocks = {};
  TileTaskPool* tileTaskPool = nullptr;
};

// Who works on a supernode.
template <Element T>
struct Workplace {
  const WorkerScratch<T>& scratch;

  // No other thread adds to the ancestors up to this one, so they need no lock.
  int lastPrivateSupernode = kNoNode;

  // The worker, if it may hand parts of the supernode to the others.
  SchedulerWorker* sharingWorker = nullptr;
};

}  // namespace norv
