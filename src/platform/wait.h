// Waiting for another thread: by spinning when it is about to finish, else by sleeping.
#pragma once

#include <atomic>
#include <cstdint>

namespace norv::platform {

// Tells the processor that this is one turn of a spin loop.
inline void Pause() {
#if defined(__x86_64__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Paces a spin loop. A wait that lasts may be for a thread that has lost its processor, perhaps to
// this very one, so after some microseconds each turn offers the processor to others.
class Backoff {
 public:
  void wait();

 private:
  int turns_ = 0;
};

// One byte, for critical sections of microseconds. Serves std::lock_guard and std::unique_lock.
class SpinLock {
 public:
  void lock() {
    Backoff backoff;
    while (held_.exchange(true, std::memory_order_acquire)) {
      while (held_.load(std::memory_order_relaxed)) backoff.wait();
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_ = false;  // Publishes each holder's writes to the next.
};

// Sleeps unless `word` differs from `expected`: until woken, or for at most the time given. It may
// also return for no reason.
void WaitWhileEqual(const std::atomic<uint32_t>& word, uint32_t expected, int microseconds);

// Wakes up to `count` of the threads that sleep on `word`.
void Wake(const std::atomic<uint32_t>& word, int count);

}  // namespace norv::platform
