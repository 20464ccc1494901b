/*
 * Backs off a spin loop by counting its turns, and hands sleeping and waking to the Linux futex
 * call on the atomic word itself.
 */
#include "platform/wait.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace norv::platform {

void Backoff::wait() {
  constexpr int kSpins = 200;
  if (turns_ < kSpins) {
    ++turns_;
    Pause();
  } else {
    sched_yield();
  }
}

void WaitWhileEqual(const std::atomic<uint32_t>& word, uint32_t expected, int microseconds) {
  // For example, 1,500,000 microseconds become 1 second and 500,000,000 nanoseconds.
  const timespec timeout = {microseconds / 1'000'000, microseconds % 1'000'000 * 1000L};
  syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, expected, &timeout);
}

void Wake(const std::atomic<uint32_t>& word, int count) {
  syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, count);
}

}  // namespace norv::platform
