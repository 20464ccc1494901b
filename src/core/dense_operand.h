// The caller's dense matrices and vectors, which may be stored in either orientation.
#pragma once

#include "core/error_frame.h"
#include "core/sparse_matrix.h"
#include "dense/element.h"
#include "dense/matrix_view.h"

#include <norv/matrix.h>

namespace norv {

template <typename T>
DenseMatrix<T> AsMatrix(DenseVector<T> v) {
  return {v.count, 1, v.count, {}, v.values};
}

template <typename T>
DenseMatrix<T> AsMatrix(MatrixView<T> m) {
  return {m.rows(), m.columns(), int32_t(m.stride()), {}, m.data()};
}

// The logical shape, whose columns are the right-hand sides.
template <typename T>
Shape ShapeOf(const DenseMatrix<T>& m) {
  return Shape{m.rowCount, m.columnCount}.transposedIf(m.attributes.transposed);
}

// The array as it lies, whatever it stands for.
template <typename T>
MatrixView<T> StoredView(const DenseMatrix<T>& m) {
  return {m.values, m.rowCount, m.columnCount, m.columnStride};
}

// The logical matrix. The orientation becomes two steps, so that no loop branches on it.
template <typename T>
class OperandView {
 public:
  OperandView(const DenseMatrix<T>& m)
      : data_(m.values),
        shape_(ShapeOf(m)),
        rowStep_(m.attributes.transposed ? m.columnStride : 1),
        columnStep_(m.attributes.transposed ? 1 : m.columnStride) {}

  int rows() const { return shape_.rows; }
  int columns() const { return shape_.columns; }

  T& operator()(int i, int j) const {
    assert(InRange(i, rows()) && InRange(j, columns()));
    return data_[i * rowStep_ + j * columnStep_];
  }

  VectorView<T> column(int j) const {
    assert(InRange(j, columns()));
    return {data_ + j * columnStep_, rows(), rowStep_};
  }

 private:
  T* data_;
  Shape shape_;
  int64_t rowStep_;
  int64_t columnStep_;
};

// The first `count` logical rows.
template <typename T>
DenseMatrix<T> LeadingRows(DenseMatrix<T> m, int count) {
  assert(count <= ShapeOf(m).rows);
  (m.attributes.transposed ? m.columnCount : m.rowCount) = count;
  return m;
}

// Copies a logical matrix into another of the same shape that it does not overlap.
template <Element T>
void CopyDenseMatrix(const DenseMatrix<T>& source, const DenseMatrix<T>& destination);

// Does nothing to a real matrix. Around a solve with A, it gives a solve with conj(A).
template <Element T>
void Conjugate(const DenseMatrix<T>& m);

// A dense argument, with the name that messages call it by.
struct NamedOperand {
  template <typename T>
  NamedOperand(const char* argumentName, const DenseMatrix<T>& m)
      : name(argumentName), shape(ShapeOf(m)), storedRows(m.rowCount), stride(m.columnStride) {}

  const char* name;
  Shape shape;
  int storedRows;
  int stride;
};

// Each check reports its refusal and returns false.
bool CheckStride(const NamedOperand& m, const ErrorFrame& errors);
bool CheckHasRightHandSide(const NamedOperand& m, const ErrorFrame& errors);
bool CheckSameRightHandSides(const NamedOperand& a, const NamedOperand& b,
                             const ErrorFrame& errors);

// The checks above in their usual order: both strides, equal counts, and at least one.
bool CheckOperandPair(const NamedOperand& a, const NamedOperand& b, const ErrorFrame& errors);

// Checks that m has `rows` logical rows. The message names the object that asks for them, and
// gives `quoted` as its dimensions.
bool CheckRows(const NamedOperand& m, int rows, const char* object, Shape quoted,
               const ErrorFrame& errors);

}  // namespace norv
