// A matrix of block size 1 in a single allocation, so that one free() of its record releases it.
//
//   | NorvMatrix | column pointers | row indices | values |     each at a multiple of 16 bytes
#pragma once

#include "core/allocation.h"
#include "core/carver.h"
#include "dense/element.h"

#include <norv/matrix.h>

#include <cstdint>
#include <new>
#include <span>

namespace norv {

// What a file's header announces, not yet trusted.
struct MatrixCounts {
  int64_t rows = 0;
  int64_t columns = 0;
  int64_t entries = 0;
};

template <Element T>
class MatrixBlock {
 public:
  // Tests false if no matrix has such counts or the memory is refused. The arrays start unset.
  MatrixBlock(const MatrixCounts& counts, bool hasValues) {
    if (!IsDimension(counts.rows) || !IsDimension(counts.columns)) return;
    const size_t entryBytes = sizeof(int32_t) + (hasValues ? sizeof(T) : 0);
    block_ = Allocation(CheckedSize(counts.entries) * entryBytes +
                        CheckedSize(counts.columns) * sizeof(int64_t) + kFixedBytes);
    if (!block_) return;

    Carver carve(block_);
    NorvMatrix<T>* const record = carve.take<NorvMatrix<T>>(1).data();
    pointers_ = carve.take<int64_t>(counts.columns + 1, kAlignment);
    rows_ = carve.take<int32_t>(counts.entries, kAlignment);
    if (hasValues) values_ = carve.take<T>(counts.entries, kAlignment);
    new (record) NorvMatrix<T>{
        {int32_t(counts.rows), int32_t(counts.columns), pointers_.data(), rows_.data()},
        values_.data()};
  }

  explicit operator bool() const { return bool(block_); }

  NorvStructureFor<T>& structure() const {
    return static_cast<NorvMatrix<T>*>(block_.data())->structure;
  }
  std::span<int64_t> pointers() const { return pointers_; }
  std::span<int32_t> rows() const { return rows_; }
  std::span<T> values() const { return values_; }

  // Hands the block over to the caller.
  [[nodiscard]] NorvMatrix<T>* detach() { return static_cast<NorvMatrix<T>*>(block_.detach()); }

 private:
  static constexpr size_t kAlignment = 16;

  // The record, the last column pointer and three gaps.
  static constexpr size_t kFixedBytes = 96;
  static_assert(sizeof(NorvMatrix<T>) + sizeof(int64_t) + 3 * (kAlignment - 1) <= kFixedBytes);

  static bool IsDimension(int64_t count) { return 0 <= count && count <= INT32_MAX; }

  Allocation block_;
  std::span<int64_t> pointers_;
  std::span<int32_t> rows_;
  std::span<T> values_;
};

}  // namespace norv
