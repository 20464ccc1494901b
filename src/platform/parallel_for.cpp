#include "platform/parallel_for.h"

#include "platform/blas_threads.h"

#include <atomic>

namespace norv::platform {
namespace {

// OpenMP orders what precedes a region before it, and the region before what follows, but by means
// that ThreadSanitizer cannot see. Passing this barrier on both sides says the same in its terms.
class VisibleBarrier {
 public:
  [[gnu::noinline]] void pass() { passes_.fetch_add(1); }

 private:
  std::atomic<int> passes_ = 0;
};

}  // namespace

// Not instrumented, since the threads read the region's own variables before they can pass
// anything.
[[gnu::no_sanitize("thread")]] void ParallelFor(int count, void (*body)(const void*, int),
                                                const void* closure) {
  VisibleBarrier fork;
  VisibleBarrier join;
  fork.pass();
#pragma omp parallel for num_threads(count) schedule(static, 1)
  for (int i = 0; i < count; ++i) {
    fork.pass();
    const SerialBlasScope serialBlas;  // A team of one thread does not count as a parallel region.
    body(closure, i);
    join.pass();
  }
  join.pass();
}

}  // namespace norv::platform
