// Views of dense storage that know their shape. They own nothing, are passed by value, form their
// offsets in 64 bits and assert their bounds in debug builds.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

namespace norv {

// Equally spaced elements: a row or a column of a matrix.
template <typename T>
class VectorView {
 public:
  VectorView(T* data, int size, int64_t step = 1) : data_(data), size_(size), step_(step) {}
  template <typename U>
  VectorView(std::span<U> elements) : VectorView(elements.data(), int(elements.size())) {}
  operator VectorView<const T>() const { return {data_, size_, step_}; }

  T* data() const { return data_; }
  int size() const { return size_; }
  int64_t step() const { return step_; }

  T& operator[](int i) const {
    assert(0 <= i && i < size_);
    return data_[i * step_];
  }

  VectorView segment(int first, int size) const {
    assert(first >= 0 && size >= 0 && first + size <= size_);
    return {data_ + first * step_, size, step_};
  }

 private:
  T* data_;
  int size_;
  int64_t step_;
};

// A column-major matrix, as the BLAS takes it.
template <typename T>
class MatrixView {
 public:
  MatrixView() = default;
  MatrixView(T* data, int rows, int columns) : MatrixView(data, rows, columns, rows) {}
  MatrixView(T* data, int rows, int columns, int64_t stride)
      : data_(data), rows_(rows), columns_(columns), stride_(stride) {
    assert(rows >= 0 && columns >= 0 && stride >= rows);
  }

  // A packed matrix at the front of `storage`.
  MatrixView(std::span<T> storage, int rows, int columns)
      : MatrixView(storage.data(), rows, columns) {
    assert(int64_t{rows} * columns <= std::ssize(storage));
  }

  operator MatrixView<const T>() const { return {data_, rows_, columns_, stride_}; }

  T* data() const { return data_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int64_t stride() const { return stride_; }
  bool empty() const { return rows_ == 0 || columns_ == 0; }

  T& operator()(int i, int j) const {
    assert(0 <= i && i < rows_ && 0 <= j && j < columns_);
    return data_[i + j * stride_];
  }

  std::span<T> column(int j) const {
    assert(0 <= j && j < columns_);
    return {data_ + j * stride_, size_t(rows_)};
  }

  VectorView<T> row(int i) const {
    assert(0 <= i && i < rows_);
    return {data_ + i, columns_, stride_};
  }

  // The rows x columns block whose first element is (i, j).
  MatrixView block(int i, int j, int rows, int columns) const {
    assert(i >= 0 && j >= 0 && i + rows <= rows_ && j + columns <= columns_);
    return {data_ + i + j * stride_, rows, columns, stride_};
  }
  MatrixView rowBlock(int first, int count) const { return block(first, 0, count, columns_); }
  MatrixView columnBlock(int first, int count) const { return block(0, first, rows_, count); }

  // Everything from (i, j) to the lower right corner.
  MatrixView trailing(int i, int j) const { return block(i, j, rows_ - i, columns_ - j); }

  // The first `count` rows, or columns, and the rest.
  std::pair<MatrixView, MatrixView> splitRows(int count) const {
    return {rowBlock(0, count), trailing(count, 0)};
  }
  std::pair<MatrixView, MatrixView> splitColumns(int count) const {
    return {columnBlock(0, count), trailing(0, count)};
  }

  void fill(T value) const {
    for (int j = 0; j < columns_; ++j) std::fill_n(data_ + j * stride_, rows_, value);
  }

 private:
  T* data_ = nullptr;
  int rows_ = 0;
  int columns_ = 0;
  int64_t stride_ = 0;
};

// A read-only parameter. It takes no part in deducing T, so a writable view converts to it.
template <typename T>
using ConstMatrixView = std::type_identity_t<MatrixView<const T>>;

}  // namespace norv
