// Lets several workers share one supernode. Its owner submits operations in the order in which it
// would run them itself, naming the tiles that each reads and writes. A read then waits for the
// last write of its tile before it, and a write for every access before it.
//
// The accesses to a tile draw consecutive tickets, so each of those conditions is just a number of
// accesses that must have completed.
#pragma once

#include "core/carver.h"
#include "platform/wait.h"
#include "symbolic/symmetric/sizes.h"
#include "symmetric/engine/scheduler.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <type_traits>

namespace norv {

class TileGroup;
struct TileTask;
struct TileVersion;

// One access of a task, and its place in the tile's queue.
struct TileWaiter {
  TileVersion* version = nullptr;  // NULL if the slot is unused.
  TileTask* task = nullptr;
  uint32_t required = 0;  // It may proceed when this many accesses have completed.
  TileWaiter* next = nullptr;
};

struct TileVersion {
  // Touched only by the submitter.
  uint32_t issued = 0;
  uint32_t lastWrite = 0;

  // Guards the rest, and publishes the tile's values with the count. Along the queue, `required`
  // never decreases.
  platform::SpinLock lock;
  uint32_t completed = 0;
  TileWaiter* firstWaiter = nullptr;
  TileWaiter* lastWaiter = nullptr;
};

struct TileAccess {
  TileVersion* version;
  bool writes;
};
inline TileAccess Reads(TileVersion& tile) { return {&tile, false}; }
inline TileAccess Writes(TileVersion& tile) { return {&tile, true}; }

struct alignas(64) TileTask : SchedulerTask {
  TileGroup* group = nullptr;
  void (*body)(const void* closure, SchedulerWorker&) = nullptr;
  alignas(8) std::byte closure[48] = {};
  std::array<TileWaiter, 3> waiters = {};
};
static_assert(sizeof(TileTask) <= kTileTaskBytes && sizeof(TileVersion) <= kTileVersionBytes);

// The records that all the supernodes of a run share.
class TileTaskPool {
 public:
  TileTaskPool(Carver& workspace, uint64_t tileCount);

  // Fresh versions for the tiles of one supernode. They are never returned.
  std::span<TileVersion> takeVersions(int64_t count);

 private:
  friend class TileGroup;

  TaskStack freeTasks_;
  std::span<TileVersion> tileVersions_;
  std::atomic<uint64_t> tileVersionsUsed_ = 0;  // Publishes nothing.
};

// The tasks of one submitter, which must wait for them.
class TileGroup {
 public:
  TileGroup(SchedulerWorker& worker, TileTaskPool& pool) : worker_(worker), pool_(pool) {}

  // Has a copy of `body` called with the worker that runs it. While the pool has no free record,
  // runs ready tasks; if the run fails meanwhile, submits nothing.
  template <typename Body>
  void submitTileTask(const Body& body, std::initializer_list<TileAccess> accesses = {}) {
    static_assert(sizeof(Body) <= sizeof(TileTask::closure) && alignof(Body) <= 8 &&
                  std::is_trivially_destructible_v<Body>);
    TileTask* const task = takeFreeTask();
    if (!task) return;
    new (task->closure) Body(body);
    task->body = [](const void* closure, SchedulerWorker& worker) {
      (*static_cast<const Body*>(closure))(worker);
    };
    schedule(*task, accesses);
  }

  // Runs ready tasks until all of the group's have finished. False if the run has failed.
  [[nodiscard]] bool waitTileGroup();

 private:
  TileTask* takeFreeTask();
  void schedule(TileTask& task, std::initializer_list<TileAccess> accesses);
  static void RunTileTask(SchedulerWorker& worker, SchedulerTask& record);

  SchedulerWorker& worker_;
  TileTaskPool& pool_;
  std::atomic<int32_t> pending_ =
      0;  // The unfinished tasks. Publishes their work to waitTileGroup().
};

}  // namespace norv
