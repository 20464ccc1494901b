#include "platform/parallel_for.h"

#include "platform/blas_threads.h"

#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

namespace norv::platform {
namespace {

// OpenMP orders what precedes a region before it, and the region before what follows, but by means
// that ThreadSanitizer cannot see. These say the same in its terms; any address names an edge.
#ifdef __SANITIZE_THREAD__
void HappensBefore(void* edge) { __tsan_release(edge); }
void HappensAfter(void* edge) { __tsan_acquire(edge); }
#else
void HappensBefore(void*) {}
void HappensAfter(void*) {}
#endif

}  // namespace

// Not instrumented, since a thread must read the region's variables to learn the edges' names.
__attribute__((no_sanitize("thread"))) void ParallelFor(int count, void (*body)(const void*, int),
                                                        const void* closure) {
  char fork = 0;
  char join = 0;
  HappensBefore(&fork);
#pragma omp parallel for num_threads(count) schedule(static, 1)
  for (int i = 0; i < count; ++i) {
    HappensAfter(&fork);
    const SerialBlasScope serialBlas;  // A team of one thread does not count as a parallel region.
    body(closure, i);
    HappensBefore(&join);
  }
  HappensAfter(&join);
}

}  // namespace norv::platform
