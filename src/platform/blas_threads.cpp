// The OpenMP build of OpenBLAS asks OpenMP for its thread count at every call, and
// openblas_set_num_threads sets OpenMP's. So that is the figure to read and to change:
// openblas_get_num_threads only remembers the last threaded call, made by whichever thread.

#include "platform/blas_threads.h"

#include <omp.h>

namespace norv::platform {

int GetBLASThreadCount() { return omp_in_parallel() ? 1 : omp_get_max_threads(); }

SerialBlasScope::SerialBlasScope() : previous_(omp_get_max_threads()) {
  if (previous_ != 1) omp_set_num_threads(1);
}

SerialBlasScope::~SerialBlasScope() {
  if (previous_ != 1) omp_set_num_threads(previous_);
}

}  // namespace norv::platform
