#include "support/callbacks.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace norv::test {
namespace {

struct State {
  std::vector<std::string> messages;
  std::unordered_set<void*> live;
  int allocations = 0;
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
  if (state.allocations++ == state.refuseAt) return nullptr;
  void* block = std::memset(std::malloc(bytes), 0xff, bytes);
  state.live.insert(block);
  return block;
}

void Watch::Release(void* block) {
  if (!block) return;
  const std::lock_guard lock(mutex);
  ASSERT_EQ(state.live.erase(block), 1U) << "released a block that is not live";
  std::free(block);
}

std::vector<std::string> Watch::takeMessages() const { return std::exchange(state.messages, {}); }

std::string Watch::takeMessage() const {
  const std::vector<std::string> messages = takeMessages();
  return messages.size() == 1 ? messages[0] : std::to_string(messages.size()) + " messages";
}

void Watch::refuseAfter(int successes) const { state.refuseAt = state.allocations + successes; }

bool Watch::hasRefused() const { return state.refuseAt >= 0 && state.allocations > state.refuseAt; }

int Watch::allocationCount() const { return state.allocations; }

int Watch::liveBlocks() const { return int(state.live.size()); }

void RefuseEachAllocation(const std::function<NorvStatusCode(const Watch&)>& scenario) {
  for (int successes = 0; !testing::Test::HasFailure(); ++successes) {
    SCOPED_TRACE("allocation " + std::to_string(successes) + " refused");
    const Watch watch;
    watch.refuseAfter(successes);
    const NorvStatusCode status = scenario(watch);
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
