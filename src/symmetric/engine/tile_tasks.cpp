#include "symmetric/engine/tile_tasks.h"

#include <memory>
#include <mutex>

namespace norv {
namespace {

// Draws the ticket of an access, and returns how many must complete before it.
uint32_t IssueTicket(const TileAccess& access) {
  TileVersion& tile = *access.version;
  const uint32_t required = access.writes ? tile.issued : tile.lastWrite;
  ++tile.issued;
  if (access.writes) tile.lastWrite = tile.issued;
  return required;
}

void EnqueueUnlessSatisfied(TileWaiter& waiter) {
  TileVersion& tile = *waiter.version;
  const std::lock_guard guard(tile.lock);
  if (tile.completed >= waiter.required) return;
  ++waiter.task->pending;
  (tile.firstWaiter ? tile.lastWaiter->next : tile.firstWaiter) = &waiter;
  tile.lastWaiter = &waiter;
}

// Counts one access as completed, and releases those that waited for it.
void ReleaseTileWaiters(SchedulerWorker& worker, TileVersion& tile) {
  std::unique_lock guard(tile.lock);
  ++tile.completed;
  while (tile.firstWaiter && tile.firstWaiter->required <= tile.completed) {
    TileTask& task = *tile.firstWaiter->task;
    tile.firstWaiter = tile.firstWaiter->next;
    guard.unlock();  // A hand-over may make a system call.
    if (task.satisfyOne()) worker.handOverTask(task);
    guard.lock();
  }
}

}  // namespace

TileTaskPool::TileTaskPool(Carver& workspace, uint64_t tileCount) {
  for (TileTask& record : workspace.take<TileTask>(kTileTaskPoolSize))
    freeTasks_.push(*new (&record) TileTask);
  tileVersions_ = workspace.take<TileVersion>(tileCount);
}

std::span<TileVersion> TileTaskPool::takeVersions(int64_t count) {
  const std::span<TileVersion> versions =
      tileVersions_.subspan(tileVersionsUsed_.fetch_add(count), count);
  std::uninitialized_default_construct(versions.begin(), versions.end());
  return versions;
}

bool TileGroup::waitTileGroup() {
  // After a failure some submissions may have been dropped, and are then not pending either.
  return worker_.helpUntil([this] { return pending_ == 0; }) && !worker_.scheduler().isStopping();
}

TileTask* TileGroup::takeFreeTask() {
  SchedulerTask* record = nullptr;
  const auto take = [&] { return (record = pool_.freeTasks_.pop()) != nullptr; };
  return worker_.helpUntil(take) ? static_cast<TileTask*>(record) : nullptr;
}

void TileGroup::schedule(TileTask& task, std::initializer_list<TileAccess> accesses) {
  ++pending_;
  task.function = RunTileTask;
  task.group = this;
  task.pending = 1;  // Holds the task back until all its accesses are queued.
  task.waiters = {};
  size_t slot = 0;
  for (const TileAccess& access : accesses) {
    TileWaiter& waiter = task.waiters[slot++];
    waiter = {access.version, &task, IssueTicket(access)};
    EnqueueUnlessSatisfied(waiter);
  }
  if (task.satisfyOne()) worker_.handOverTask(task);
}

void TileGroup::RunTileTask(SchedulerWorker& worker, SchedulerTask& record) {
  auto& task = static_cast<TileTask&>(record);
  task.body(task.closure, worker);
  for (const TileWaiter& access : task.waiters) {
    if (access.version) ReleaseTileWaiters(worker, *access.version);
  }
  // Read the group first: once the record is back in the pool, another worker may refill it.
  TileGroup& group = *task.group;
  group.pool_.freeTasks_.push(task);
  --group.pending_;
}

}  // namespace norv
