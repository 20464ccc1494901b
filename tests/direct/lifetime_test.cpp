// Handles that share a factorization: references, refactoring, failures and threads.

#include "direct/systems.h"
#include "support/callbacks.h"

#include <atomic>
#include <thread>

namespace norv::test {
namespace {

// Types that must report a failure for a matrix of zeros, which gives the tests a numeric failure
// on demand.
constexpr NorvFactorizationType kFailOnZeros[] = {
    NorvFactorizationLLT, NorvFactorizationHouseholderQR, NorvFactorizationLUNoPivoting};

NORV_TYPED_SUITE(Lifetime);

TYPED_TEST(Lifetime, TheLastReferenceFreesWhicheverItIs) {
  using T = TypeParam;
  for (const NorvFactorizationType type : kOneOfEachFamily) {
    SCOPED_TRACE(int(type));
    const Watch watch;
    System<T> system(type, 3);
    const auto symbolic = NorvFactor(type, system.stored.matrix().structure, watch.options());
    // This second reference keeps the analysis alive to the end, so the block count below tells
    // the numeric storage apart from it.
    const auto kept = NorvRetain(symbolic);
    // Counted before any numeric factorization exists. The count must return to this value once
    // the last numeric handle is gone.
    const int analysisBlocks = watch.liveBlocks();
    const auto factored = NorvFactor(symbolic, system.stored.matrix());
    const auto copy = NorvRetain(factored);
    const auto transpose = NorvGetTranspose(factored);
    // Transposed twice, so it solves the original system again. It is the handle left for last,
    // though it was neither the first nor made by NorvRetain.
    const auto back = NorvGetTranspose(transpose);
    // The numeric handles must go on working after this handle to their analysis is released.
    NorvCleanup(symbolic);
    for (const auto& handle : {factored, copy, transpose}) NorvCleanup(handle);
    EXPECT_TRUE(system.isSolvedBy(back));
    NorvCleanup(back);
    EXPECT_EQ(watch.liveBlocks(), analysisBlocks);
    NorvCleanup(kept);
  }
}

TEST(FailedHandles, CanBeViewedAndCleanedUpWithOrWithoutStorage) {
  for (const NorvFactorizationType type : kFailOnZeros) {
    SCOPED_TRACE(int(type));
    const Watch watch;
    System<double> system(type, 2);
    Sparse<double> zero = system.zeros();

    auto oneShot = NorvFactor(type, zero.matrix(), watch.options(), {});
    // The failed call still leaves a usable analysis, which this second path to a failure borrows.
    // Unlike the one-shot result, this one has no numeric storage.
    const auto numeric = NorvFactor(oneShot.symbolicFactorization, zero.matrix());
    EXPECT_EQ(numeric.numericData, nullptr);
    for (const auto& failed : {oneShot, numeric}) {
      EXPECT_LT(failed.statusCode, 0);
      // Taking a view of a failed handle and releasing it must leave the handle itself fit for the
      // calls that follow.
      NorvCleanup(NorvGetTranspose(failed));
      const auto refused = NorvRetain(failed);
      EXPECT_EQ(watch.takeMessage(), "Can only retain valid numeric factorizations.\n");
      EXPECT_EQ(refused.statusCode, NorvStatusBadArgument);
      NorvCleanup(refused);
    }
    NorvCleanup(numeric);
    // The one-shot handle kept its storage despite the failure, so good values can still be
    // factored into it.
    NorvRefactor(system.stored.matrix(), &oneShot);
    EXPECT_TRUE(system.isSolvedBy(oneShot));

    // Releases the storage directly. The status it leaves behind must keep the cleanup below from
    // releasing it again.
    _NorvDestroyOpaqueNumeric_Double(&oneShot);
    EXPECT_EQ(uint32_t(oneShot.statusCode), 0x80000001U);
    NorvCleanup(oneShot);
  }
}

TEST(Refactor, ReusesTheFirstOptionsAndReachesEveryCopy) {
  const Watch watch;
  // Different seeds give different values on the same grid, so one analysis fits both.
  System<double> first(NorvFactorizationLLT, 2, 1), second(NorvFactorizationLLT, 2, 2);
  // One scale for each of the 2^3 = 8 unknowns. The factorization goes on writing here when it is
  // refactored, so the array has to outlive it.
  std::vector<double> scales(8);
  const NorvNumericFactorOptions options = {.scalingMode = NorvScalingModeEquilibrate,
                                            .scaleFactors = scales.data()};
  auto factored = NorvFactor(NorvFactorizationLLT, first.stored.matrix(), watch.options(), options);
  const auto copy = NorvRetain(factored);
  const std::vector<double> firstScales = scales;
  // No options are passed, so a change in the scales shows that those of the first call are still
  // in force.
  NorvRefactor(second.stored.matrix(), &factored);
  EXPECT_NE(scales, firstScales);
  EXPECT_TRUE(second.isSolvedBy(copy));
  NorvRefactor(first.stored.matrix(), &factored,
               Buffer(factored.symbolicFactorization.workspaceBytesDouble).data());
  // Exact equality is right here: the same values through the same steps give the same scales,
  // even with a lent workspace.
  EXPECT_EQ(scales, firstScales);
  NorvCleanup(copy);
  NorvCleanup(factored);
}

TYPED_TEST(Lifetime, AFailedRefactorSpoilsEveryHandleUntilTheNextSucceeds) {
  using T = TypeParam;
  for (const NorvFactorizationType type : kFailOnZeros) {
    SCOPED_TRACE(int(type));
    const Watch watch;
    System<T> system(type, 2);
    auto factored = NorvFactor(type, system.stored.matrix(), watch.options(), {});
    const auto copy = NorvRetain(factored);

    NorvRefactor(system.zeros().matrix(), &factored);
    EXPECT_LT(factored.statusCode, 0);
    // The vector has the right length but no data, so the refusal must come before any access. The
    // copy was not the handle passed to the refactor, yet it has to notice the failure.
    NorvSolve(copy, DenseVector<T>{system.a.rows, nullptr});
    EXPECT_EQ(watch.takeMessage(), "Factored does not hold a completed matrix factorization.\n");

    NorvRefactor(system.stored.matrix(), &factored);
    EXPECT_TRUE(system.isSolvedBy(copy));

    // A refactor that never starts leaves the factor to the other handles.
    watch.refuseAfter(0);
    // The zeros would have failed numerically, but the workspace is refused first, so the old
    // factor is not overwritten.
    NorvRefactor(system.zeros().matrix(), &factored);
    EXPECT_TRUE(watch.takeMessage().starts_with("Failed to allocate workspace"));
    EXPECT_TRUE(system.isSolvedBy(copy));
    NorvCleanup(copy);
    NorvCleanup(factored);
  }
}

// Half of the callers are plain threads, and half are the threads of an OpenMP region.
TEST(Threads, FactorSolveRetainAndCleanUpAtOnce) {
  for (const NorvFactorizationType type : kOneOfEachFamily) {
    SCOPED_TRACE(int(type));
    const Watch watch;
    const ThreadCount threads(4);
    constexpr int kSide = 11;
    System<double> common(type, kSide);
    const auto symbolic = NorvFactor(type, common.stored.matrix().structure, watch.options());
    const auto shared = NorvFactor(symbolic, common.stored.matrix());

    // Each call of work increments this atomically, so the six callers get seeds 2 to 7, and none
    // repeats the common system's 1.
    std::atomic<int> seed = 1;
    const auto work = [&] {
      System<double> own(type, kSide, ++seed);
      // The shared factor is retained, solved with and released by several threads at once, while
      // its analysis serves new factorizations.
      const auto borrowed = NorvRetain(shared);
      const auto numeric = NorvFactor(symbolic, own.stored.matrix());
      const auto oneShot = NorvFactor(type, own.stored.matrix(), watch.options(), {});
      EXPECT_TRUE(common.isSolvedBy(borrowed));
      EXPECT_TRUE(own.isSolvedBy(numeric));
      EXPECT_TRUE(own.isSolvedBy(oneShot));
      for (const auto& handle : {borrowed, numeric, oneShot}) NorvCleanup(handle);
    };
    {
      // The threads join at the end of this block, and the parallel region waits for its own team,
      // so the shared handles are released only when nobody uses them.
      const std::jthread plain[] = {std::jthread(work), std::jthread(work), std::jthread(work)};
#pragma omp parallel num_threads(3)
      work();
    }
    NorvCleanup(symbolic);
    NorvCleanup(shared);
  }
}

}  // namespace
}  // namespace norv::test
