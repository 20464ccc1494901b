#include "symmetric/engine/scheduler.h"

#include "platform/parallel_for.h"

#include <utility>

namespace norv {
namespace {

constexpr int kSpinsBeforeSleep = 19;
constexpr int kSleepMicroseconds = 100;

}  // namespace

void TaskScheduler::pushReadyTask(SchedulerTask& task) {
  readyStack_.push(task);
  wake(1);
}

NorvStatusCode TaskScheduler::runTaskScheduler() {
  platform::ParallelFor(workerCount_,
                        [this](int index) { SchedulerWorker(*this, index).schedulerWorkerMain(); });
  return status_;
}

void TaskScheduler::fail(NorvStatusCode status) {
  status_ = status;
  stop();
}

void TaskScheduler::stop() {
  stopping_ = true;
  wake(workerCount_);
}

// A sleeper announces itself before it looks for news, and a waker makes its news before it looks
// for sleepers, so at least one of them sees the other.
void TaskScheduler::sleep() {
  ++sleepers_;
  const uint32_t wakeUps = wakeUps_;
  if (readyStack_.empty() && !stopping_)
    platform::WaitWhileEqual(wakeUps_, wakeUps, kSleepMicroseconds);
  --sleepers_;
}

void TaskScheduler::wake(int count) {
  if (sleepers_ == 0) return;
  ++wakeUps_;
  platform::Wake(wakeUps_, count);
}

void SchedulerWorker::schedulerWorkerMain() {
  do {
    becomeActive();
    while (runOneTask()) {
    }
    becomeIdle();
  } while (waitForTask());
}

void SchedulerWorker::handOverTask(SchedulerTask& task) {
  if (SchedulerTask* displaced = std::exchange(nextTask_, &task))
    scheduler_.pushReadyTask(*displaced);
}

// The worker turned active before this test of `stopping`, so a task that starts here is one that
// leaveScheduler waits for.
bool SchedulerWorker::runOneTask() {
  if (scheduler_.isStopping()) return false;
  SchedulerTask* task =
      nextTask_ ? std::exchange(nextTask_, nullptr) : scheduler_.readyStack_.pop();
  if (!task) return false;
  ++runningTasks_;
  task->function(*this, *task);
  --runningTasks_;
  return true;
}

// Returns true when there is a task to compete for, and false when the run is over.
bool SchedulerWorker::waitForTask() {
  for (int spins = 0; !scheduler_.isStopping();) {
    if (!scheduler_.readyStack_.empty()) return true;
    if (spins < kSpinsBeforeSleep) {
      ++spins;
      platform::Pause();
    } else {
      scheduler_.sleep();
    }
  }
  return false;
}

void SchedulerWorker::leaveScheduler() {
  becomeIdle();
  for (platform::Backoff backoff; scheduler_.activeWorkers_ != 0;) backoff.wait();
}

void SchedulerWorker::becomeActive() {
  active_ = true;
  ++scheduler_.activeWorkers_;
}

void SchedulerWorker::becomeIdle() {
  if (std::exchange(active_, false) && --scheduler_.activeWorkers_ == 0) scheduler_.stop();
}

}  // namespace norv
