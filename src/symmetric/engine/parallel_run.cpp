// Each supernode near the top of the tree is a task, ready when its children are done, and shares
// its own work further if it is large. Lower down a supernode takes less time than handing it to
// another thread would, so there a task is a run of neighbouring subtrees. The tree is postordered,
// which makes either kind a range of supernodes.

#include "symmetric/engine/parallel_run.h"

#include "platform/parallel_for.h"
#include "symmetric/engine/scheduler.h"
#include "symmetric/engine/supernode.h"

#include <algorithm>
#include <memory>

namespace norv {
namespace {

// Work is counted in floating-point operations, of which a core does some 50,000 per microsecond.
constexpr double kLeastWorkForThreads = 1e7;
constexpr double kLeastWorkForTask = 1e6;
constexpr int kSubtreeTasksPerWorker = 64;

// The arithmetic, and in the same unit the time for scattering the update and for the bookkeeping.
double WorkOf(const SymmetricSymbolicRecord& symbolic, int s) {
  const auto rows = double(symbolic.rowsOf(s).size());
  return (symbolic.widthOf(s) + 20) * rows * rows + 1e4;
}

// There is a record for each supernode. A range uses that of its last one.
struct SupernodeTask : SchedulerTask {
  int32_t first = 0;
  double subtreeWork = 0;
};
static_assert(sizeof(SupernodeTask) <= kSupernodeTaskBytes &&
              sizeof(platform::SpinLock) <= kSupernodeLockBytes);

template <Element T>
class ParallelRun {
 public:
  ParallelRun(const SupernodeFactorContext<T>& context, std::span<SupernodeTask> tasks)
      : context_(context),
        symbolic_(context.factor.symbolic),
        tasks_(tasks),
        workerCount_(int(context.scratch.size())),
        scheduler_(workerCount_, this) {}

  NorvStatusCode run() {
    const double totalWork = weighSubtrees();
    grain_ = std::max(totalWork / (workerCount_ * kSubtreeTasksPerWorker), kLeastWorkForTask);
    makeTasks();
    platform::ParallelFor(workerCount_, [this](int worker) { clearTopOfTree(worker); });
    return scheduler_.runTaskScheduler();
  }

 private:
  double weighSubtrees() {
    double total = 0;
    for (int s = 0; s < symbolic_.supernodeCount; ++s) {
      const double work = WorkOf(symbolic_, s);
      total += work;
      tasks_[s].subtreeWork += work;
      if (parentOf(s) != kNoNode) tasks_[parentOf(s)].subtreeWork += tasks_[s].subtreeWork;
    }
    return total;
  }

  void makeTasks() {
    for (int last = symbolic_.supernodeCount - 1; last >= 0; last = tasks_[last].first - 1) {
      SupernodeTask& task = tasks_[last];
      task.function = FactorSupernodeTask;
      task.first = isLarge(last) ? last : firstOfSmallSiblings(last);
      if (parentOf(last) != kNoNode) ++tasks_[parentOf(last)].pending;
      if (isLeaf(task.first)) scheduler_.pushReadyTask(task);
    }
  }

  // Where a range that ends with the subtree of `last` begins, if it takes all the elder siblings
  // that fit into the grain.
  int firstOfSmallSiblings(int last) const {
    int first = last + 1;
    double work = 0;
    while (first > 0 && parentOf(first - 1) == parentOf(last)) {
      work += tasks_[first - 1].subtreeWork;
      if (work > grain_) break;
      for (--first; !isLeaf(first);) first = symbolic_.childrenOf(first).front();
    }
    return first;
  }

  // These blocks receive updates from many tasks, so none of those can clear them.
  void clearTopOfTree(int worker) const {
    for (int s = 0, turn = 0; s < symbolic_.supernodeCount; ++s) {
      if (isLarge(s) && !isLeaf(s) && turn++ % workerCount_ == worker)
        ClearSupernode(context_.factor, s);
    }
  }

  static void FactorSupernodeTask(SchedulerWorker& worker, SchedulerTask& task) {
    auto& run = *static_cast<ParallelRun*>(worker.scheduler().context());
    run.factorRange(worker, int(&static_cast<SupernodeTask&>(task) - run.tasks_.data()));
  }

  void factorRange(SchedulerWorker& worker, int last) {
    const Workplace<T> workplace = {
        .scratch = context_.scratch[worker.workerIndex()],
        .lastPrivateSupernode = last,
        .sharingWorker = isLarge(last) && worker.mayWait() ? &worker : nullptr};
    if (!FactorSupernodes(context_, workplace, tasks_[last].first, last))
      return scheduler_.fail(NorvStatusEliminationFailed);
    const int parent = parentOf(last);
    if (parent != kNoNode && tasks_[parent].satisfyOne()) worker.handOverTask(tasks_[parent]);
  }

  int parentOf(int s) const { return symbolic_.supernodeParent[s]; }
  bool isLeaf(int s) const { return symbolic_.childrenOf(s).empty(); }
  bool isLarge(int s) const { return tasks_[s].subtreeWork > grain_; }

  const SupernodeFactorContext<T>& context_;
  const SymmetricSymbolicRecord& symbolic_;
  const std::span<SupernodeTask> tasks_;
  const int workerCount_;
  double grain_ = 0;  // The most work that a task of subtrees may have.
  TaskScheduler scheduler_;
};

template <typename Record>
std::span<Record> TakeFresh(Carver& workspace, int count) {
  const std::span<Record> records = workspace.take<Record>(count);
  std::uninitialized_default_construct(records.begin(), records.end());
  return records;
}

}  // namespace

// Threads can save at most what lies off the critical path. In a narrow band, that is nothing.
bool IsWorthThreads(const SymmetricSymbolicRecord& symbolic, Carver scratch) {
  const std::span<double> pathBelow = scratch.takeFilled<double>(symbolic.supernodeCount, 0);
  double total = 0;
  double criticalPath = 0;
  for (int s = 0; s < symbolic.supernodeCount; ++s) {
    const double work = WorkOf(symbolic, s);
    total += work;
    const bool shared = IsTiled(int(symbolic.rowsOf(s).size()), symbolic.widthOf(s));
    const int parent = symbolic.supernodeParent[s];
    double& longest = parent == kNoNode ? criticalPath : pathBelow[parent];
    longest = std::max(longest, pathBelow[s] + (shared ? 0 : work));
  }
  return total - criticalPath >= std::max(kLeastWorkForThreads, total / 4);
}

template <Element T>
NorvStatusCode FactorInParallel(SupernodeFactorContext<T> context, Carver workspace) {
  const SymmetricSymbolicRecord& symbolic = context.factor.symbolic;
  const auto tasks = TakeFresh<SupernodeTask>(workspace, symbolic.supernodeCount);
  context.supernodeLocks = TakeFresh<platform::SpinLock>(workspace, symbolic.supernodeCount);
  TileTaskPool pool(workspace, symbolic.tileCount);
  context.tileTaskPool = &pool;
  return ParallelRun<T>(context, tasks).run();
}

#define NORV_INSTANTIATE(T, Suffix) \
  template NorvStatusCode FactorInParallel(SupernodeFactorContext<T>, Carver);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
