// Borrowing the threads of the OpenMP runtime, which are also those of the BLAS library.
#pragma once

namespace norv::platform {

// Calls body(closure, i) for each i in [0, count), and returns when all calls have. Each has a
// thread of its own if the runtime grants that many; otherwise some run one after another, so none
// may wait for another to start. BLAS calls made by the body stay on its thread.
void ParallelFor(int count, void (*body)(const void* closure, int i), const void* closure);

template <typename Body>
void ParallelFor(int count, const Body& body) {
  const auto call = [](const void* closure, int i) { (*static_cast<const Body*>(closure))(i); };
  ParallelFor(count, call, &body);
}

}  // namespace norv::platform
