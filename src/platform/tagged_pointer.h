// A pointer that is compared and exchanged together with a count of its changes, in one 16-byte
// operation. A pointer that has gone and come back is thus not mistaken for one that never changed.
#pragma once

#include <atomic>
#include <cstdint>

namespace norv::platform {

class alignas(16) AtomicTaggedPointer {
 public:
  struct Value {
    void* pointer;
    uint64_t tag;
  };

  // The halves may belong to different moments, and then replace() fails. The tag is read first, so
  // that a replace() that succeeds vouches for everything read since.
  Value load() const {
    const uint64_t tag = tag_.load();
    return {pointer_.load(), tag};
  }

  // Stores `pointer` with the next tag, if the value is still `seen`. Sequentially consistent.
  [[nodiscard]] bool replace(Value seen, void* pointer);

 private:
  std::atomic<void*> pointer_ = nullptr;
  std::atomic<uint64_t> tag_ = 0;
};

}  // namespace norv::platform
