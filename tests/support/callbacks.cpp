/*
 * Logs the library's messages and keeps account of its blocks in one global state. Making a Watch
 * resets that state, the callbacks from its options fill it under a mutex, and its destructor
 * expects no live block. The queries and refuseAfter take no lock, and are meant for the time
 * between library calls. RefuseEachAllocation builds on this by running a scenario under a new
 * Watch for each allocation that it refuses.
 */
#include "support/callbacks.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace norv::test {
namespace {

struct State {
  std::vector<std::string> messages;
  std::unordered_map<void*, size_t> live;  // With their sizes.
  size_t liveBytes = 0;
  size_t peakBytes = 0;
  int allocations = 0;
  // The count of allocations never equals -1, so nothing is refused by default.
  int refuseAt = -1;
};

std::mutex mutex;
State state;

}  // namespace

Watch::Watch() { state = {}; }

Watch::~Watch() { EXPECT_EQ(liveBlocks(), 0) << "blocks were never released"; }

NorvSymbolicFactorOptions Watch::options() const {
  return {.allocate = Allocate, .release = Release, .errorHandler = RecordMessage};
}

void Watch::RecordMessage(const char* message) {
  const std::lock_guard lock(mutex);
  state.messages.emplace_back(message);
}

void* Watch::Allocate(size_t bytes) {
  const std::lock_guard lock(mutex);
  // Refused attempts count too, so the number matches just once and later allocations succeed.
  if (state.allocations++ == state.refuseAt) return nullptr;
  void* block = std::memset(std::malloc(bytes), 0xff, bytes);
  state.live[block] = bytes;
  state.liveBytes += bytes;
  state.peakBytes = std::max(state.peakBytes, state.liveBytes);
  return block;
}

void Watch::Release(void* block) {
  if (!block) return;
  const std::lock_guard lock(mutex);
  const auto live = state.live.find(block);
  // On failure this returns at once, so an unknown or already released block is not freed.
  ASSERT_NE(live, state.live.end()) << "released a block that is not live";
  state.liveBytes -= live->second;
  state.live.erase(live);
  std::free(block);
}

std::vector<std::string> Watch::takeMessages() const { return std::exchange(state.messages, {}); }

std::string Watch::takeMessage() const {
  const std::vector<std::string> messages = takeMessages();
  return messages.size() == 1 ? messages[0] : std::to_string(messages.size()) + " messages";
}

// After 5 allocations, refuseAfter(2) sets 7: numbers 5 and 6, counted from 0, succeed and number
// 7 fails.
void Watch::refuseAfter(int successes) const { state.refuseAt = state.allocations + successes; }

bool Watch::hasRefused() const { return state.refuseAt >= 0 && state.allocations > state.refuseAt; }

int Watch::allocationCount() const { return state.allocations; }

int Watch::liveBlocks() const { return int(state.live.size()); }

size_t Watch::liveBytes() const { return state.liveBytes; }

size_t Watch::peakBytes() const { return state.peakBytes; }

void RefuseEachAllocation(const std::function<NorvStatusCode(const Watch&)>& scenario) {
  // Stopping at the first failure also keeps a broken scenario from looping for ever.
  for (int successes = 0; !testing::Test::HasFailure(); ++successes) {
    SCOPED_TRACE("allocation " + std::to_string(successes) + " refused");
    const Watch watch;
    watch.refuseAfter(successes);
    const NorvStatusCode status = scenario(watch);
    // The scenario finished with fewer allocations than the limit, so every one of them has had
    // its turn.
    if (!watch.hasRefused()) {
      EXPECT_EQ(status, NorvStatusSuccess);
      EXPECT_GT(successes, 0) << "the scenario allocates nothing";
      return;
    }
    EXPECT_LT(status, 0);
  }
}

ThreadCount::ThreadCount(int threads) : previous_(omp_get_max_threads()) {
  omp_set_num_threads(threads);
}

ThreadCount::~ThreadCount() { omp_set_num_threads(previous_); }

}  // namespace norv::test
