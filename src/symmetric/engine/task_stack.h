// A task, and Treiber's lock-free stack of them.
#pragma once

#include "platform/tagged_pointer.h"

#include <atomic>
#include <cstdint>

namespace norv {

class SchedulerWorker;

// The base of a task's record. A pop that is about to lose its race may still read `next` of a task
// that has long finished, so every record must last for the whole run.
struct SchedulerTask {
  // Counts off one prerequisite. Whoever gets true must see that the task is run.
  [[nodiscard]] bool satisfyOne() { return pending.fetch_sub(1) == 1; }

  void (*function)(SchedulerWorker&, SchedulerTask&) = nullptr;
  std::atomic<SchedulerTask*> next = nullptr;

  // The prerequisites not yet finished. Publishes their work to whoever takes it to 0.
  std::atomic<int32_t> pending = 0;
};

// What was written before a push is visible after the pop. It has a cache line to itself.
class alignas(64) TaskStack {
 public:
  bool empty() const { return top_.load().pointer == nullptr; }

  void push(SchedulerTask& task) {
    while (true) {
      const auto seen = top_.load();
      task.next.store(static_cast<SchedulerTask*>(seen.pointer), std::memory_order_relaxed);
      if (top_.replace(seen, &task)) return;
    }
  }

  // NULL if the stack is empty.
  SchedulerTask* pop() {
    while (true) {
      const auto seen = top_.load();
      auto* const task = static_cast<SchedulerTask*>(seen.pointer);
      if (!task || top_.replace(seen, task->next.load(std::memory_order_relaxed))) return task;
    }
  }

 private:
  platform::AtomicTaggedPointer top_;
};

}  // namespace norv
