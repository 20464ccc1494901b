// A dense matrix that is used over and over in different shapes. Its memory only grows.
#pragma once

#include "core/reported_allocation.h"
#include "dense/matrix_view.h"

namespace norv {

template <typename T>
class ScratchMatrix {
 public:
  explicit ScratchMatrix(const NorvSymbolicFactorOptions& options) : options_(options) {}

  // Loses the elements. Reports a failed allocation, and then returns false.
  [[nodiscard]] bool resize(int rows, int columns) {
    const CheckedSize bytes = CheckedSize(rows) * columns * sizeof(T);
    if (!block_ || bytes > block_.size()) {
      block_.reset();
      block_ = AllocateOrReport(options_, bytes);
      if (!block_) return false;
    }
    view_ = {static_cast<T*>(block_.data()), rows, columns};
    return true;
  }

  MatrixView<T> view() const { return view_; }

 private:
  const NorvSymbolicFactorOptions& options_;
  Allocation block_;
  MatrixView<T> view_;
};

}  // namespace norv
