// Runs tasks on several workers, for the length of one factorization.
//
// A worker takes its next task from a private slot, else from the shared stack, and sleeps when
// both are empty. A task made ready by another goes into the slot, so a chain of dependent work
// stays in one cache, and what it displaces feeds the other workers. The run ends when all workers
// are idle at once, or as soon as a task fails. No worker ever waits for another to start.
#pragma once

#include "platform/wait.h"
#include "symmetric/engine/task_stack.h"

#include <norv/status.h>

#include <atomic>
#include <cstdint>

namespace norv {

class TaskScheduler {
 public:
  // `context` is what the tasks work on.
  TaskScheduler(int workerCount, void* context) : workerCount_(workerCount), context_(context) {}

  // Before the run, or from a task.
  void pushReadyTask(SchedulerTask& task);

  // Returns when every worker has left: with success, or the status that a task failed with.
  NorvStatusCode runTaskScheduler();

  // No task starts after this.
  void fail(NorvStatusCode status);

  bool isStopping() const { return stopping_; }
  void* context() const { return context_; }

 private:
  friend class SchedulerWorker;

  void stop();
  void sleep();
  void wake(int count);

  const int workerCount_;
  void* const context_;
  std::atomic<NorvStatusCode> status_ = NorvStatusSuccess;
  std::atomic<bool> stopping_ = false;

  TaskStack readyStack_;

  // The workers that are running a task or are about to take one. Only those push, and each finds
  // the stack empty before it turns idle, so at 0 no work is left. Publishes all that they did.
  std::atomic<int32_t> activeWorkers_ = 0;

  // These publish nothing: they spare a push the system call, and give sleepers a word to watch.
  std::atomic<int32_t> sleepers_ = 0;
  std::atomic<uint32_t> wakeUps_ = 0;
};

class SchedulerWorker {
 public:
  SchedulerWorker(TaskScheduler& scheduler, int index)
      : scheduler_(scheduler), workerIndex_(index) {}

  TaskScheduler& scheduler() const { return scheduler_; }
  int workerIndex() const { return workerIndex_; }

  void schedulerWorkerMain();

  // Makes `task` the next that this worker runs.
  void handOverTask(SchedulerTask& task);

  // For a task that waits for others: runs ready tasks, of any origin, until isDone(). Returns
  // false if the run has failed instead. By then no other worker is inside a task, so the caller
  // may drop whatever its unfinished tasks refer to.
  [[nodiscard]] bool helpUntil(auto isDone) {
    platform::Backoff backoff;
    while (!isDone()) {
      if (scheduler_.isStopping()) {
        leaveScheduler();
        return false;
      }
      if (runOneTask()) {
        backoff = {};
      } else {
        backoff.wait();
      }
    }
    return true;
  }

  // Helping nests tasks on the thread's stack. To bound it, the innermost must not wait in turn.
  bool mayWait() const { return runningTasks_ < kMaxNesting; }

 private:
  static constexpr int kMaxNesting = 8;

  bool runOneTask();
  bool waitForTask();
  void leaveScheduler();
  void becomeActive();
  void becomeIdle();

  TaskScheduler& scheduler_;
  const int workerIndex_;
  SchedulerTask* nextTask_ = nullptr;
  int runningTasks_ = 0;
  bool active_ = false;
};

}  // namespace norv
