// Tile tasks on several workers, against the order in which they were submitted.

#include "symmetric/engine/tile_tasks.h"

#include "support/elements.h"

#include <vector>

namespace norv::test {
namespace {

// Checks that tile tasks with declared reads and writes give the result of running them in order.
// Each submitter applies an operation to its expected tiles at once, submits the same operation as
// a task on a second set, and compares the two after waiting for the group. Five submitters share
// one pool and scheduler, and in odd rounds one of them makes the run fail.
constexpr int kTiles = 7;

// Operations that do not commute, on tiles of one number each.
struct Operation {
  void apply(std::span<uint64_t> tiles) const {
    // From all zeros a first operation leaves 1 in its target, and repeating it leaves 32.
    // Unsigned overflow merely wraps, so long sequences stay well defined.
    tiles[target] = tiles[target] * 31 + tiles[first] * 7 + tiles[second] + 1;
  }

  int first;
  int second;
  int target;
};

// A task that submits operations, and compares their result with that of running them in order.
struct Submitter : SchedulerTask {
  static void Run(SchedulerWorker& worker, SchedulerTask& task) {
    auto& pool = *static_cast<TileTaskPool*>(worker.scheduler().context());
    auto& self = static_cast<Submitter&>(task);
    const std::span<TileVersion> versions = pool.takeVersions(kTiles);
    std::vector<uint64_t> tiles(kTiles), expected(kTiles);
    Random random(self.seed);
    TileGroup group(worker, pool);
    for (int k = 0; k < 1000; ++k) {
      const std::vector<int32_t> chosen = random.permutation(kTiles);
      const Operation op = {chosen[0], chosen[1], chosen[2]};
      op.apply(expected);
      // The task may run after this iteration ends, so it copies op, while tiles outlives the wait
      // below.
      group.submitTileTask(
          [op, &tiles](SchedulerWorker&) { op.apply(tiles); },
          {Reads(versions[op.first]), Reads(versions[op.second]), Writes(versions[op.target])});
      if (k == self.failsAt) worker.scheduler().fail(NorvStatusEliminationFailed);
    }
    self.finished = group.waitTileGroup();
    EXPECT_TRUE(!self.finished || tiles == expected);
  }

  int seed = 0;
  int failsAt = -1;
  bool finished = false;
};

TEST(EngineTileTasks, KeepTheOrderOfSubmissionUnlessTheRunFails) {
  for (int round = 0; round < 24; ++round) {
    const bool fails = round % 2;
    std::vector<std::byte> workspace(1 << 15);
    Carver carve(workspace);
    std::vector<Submitter> submitters(5);
    TileTaskPool pool(carve, submitters.size() * kTiles);
    // Integer division gives 1 to 8 workers, three rounds each.
    TaskScheduler scheduler(1 + round / 3, &pool);
    for (int seed = 100 * round; Submitter & submitter : submitters) {
      submitter.function = Submitter::Run;
      submitter.seed = seed++;
      scheduler.pushReadyTask(submitter);
    }
    if (fails) submitters[2].failsAt = 40 * round;

    EXPECT_EQ(scheduler.runTaskScheduler(),
              fails ? NorvStatusEliminationFailed : NorvStatusSuccess);
    EXPECT_EQ(std::ranges::all_of(submitters, &Submitter::finished), !fails);
  }
}

}  // namespace
}  // namespace norv::test
