// How many threads the BLAS library uses.
#pragma once

namespace norv::platform {

// The number of threads that a BLAS call made now, from this thread, could use. That is 1 inside a
// parallel region, the caller's own included.
int GetBLASThreadCount();

// While it lives, BLAS calls made from this thread stay on it. Other threads are not affected.
class SerialBlasScope {
 public:
  SerialBlasScope();
  ~SerialBlasScope();
  SerialBlasScope(const SerialBlasScope&) = delete;
  SerialBlasScope& operator=(const SerialBlasScope&) = delete;

 private:
  int previous_;
};

}  // namespace norv::platform
