// Callbacks that watch the library: what it reports, and what it allocates. Callbacks carry no
// context, so their state is global, and a test makes one Watch at a time.
#pragma once

#include <gtest/gtest.h>
#include <norv/symbolic.h>

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Expects the statement to log exactly this message, which always ends in a line feed, and to
// abort. It runs in a fresh process, since OpenMP's threads do not survive a fork.
#define EXPECT_STOPS(statement, message)                                     \
  do {                                                                       \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                          \
    EXPECT_EXIT(statement, testing::KilledBySignal(SIGABRT),                 \
                testing::Matcher<const std::string&>(std::string(message))); \
  } while (false)

namespace norv::test {

// Fails the test if a block is still live when it goes. Safe to use from several threads.
class Watch {
 public:
  Watch();
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // The default options with the three callbacks below.
  NorvSymbolicFactorOptions options() const;

  static void RecordMessage(const char* message);
  static void* Allocate(size_t bytes);  // Every byte is 0xff, which reads as NaN or -1.
  static void Release(void* block);

  // The messages since the last call.
  std::vector<std::string> takeMessages() const;

  // The one message since the last call; otherwise a text that says how many there were.
  std::string takeMessage() const;

  // Makes one allocation fail, after `successes` more have succeeded.
  void refuseAfter(int successes) const;
  bool hasRefused() const;

  int allocationCount() const;
  int liveBlocks() const;

  // The bytes allocated and not released, now and at most since the watch began.
  size_t liveBytes() const;
  size_t peakBytes() const;
};

// Runs `scenario` with its first allocation refused, then its second, and so on until none is. The
// scenario cleans up, and returns the first failure that it saw or else success: that must be a
// failure exactly when an allocation was refused, and no block may stay live.
void RefuseEachAllocation(const std::function<NorvStatusCode(const Watch&)>& scenario);

// The number of threads that the BLAS library, and so a new analysis, is set to for a scope.
class ThreadCount {
 public:
  explicit ThreadCount(int threads);
  ~ThreadCount();

 private:
  int previous_;
};

}  // namespace norv::test
