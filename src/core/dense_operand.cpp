/*
 * Copies and conjugates dense matrices in their stored layout, and tests the shapes of a caller's
 * operands. The tests see a NamedOperand, not the elements, so they need no instantiation per type
 * as the two templates do. A test that fails has already reported through the ErrorFrame when it
 * returns false.
 */
#include "core/dense_operand.h"

#include <algorithm>

namespace norv {

template <Element T>
void CopyDenseMatrix(const DenseMatrix<T>& source, const DenseMatrix<T>& destination) {
  assert(ShapeOf(source).rows == ShapeOf(destination).rows);
  assert(ShapeOf(source).columns == ShapeOf(destination).columns);
  const MatrixView<T> from = StoredView(source);
  const MatrixView<T> to = StoredView(destination);
  // With different orientations, equal logical shapes mean swapped stored shapes, so stored
  // element (j, i) goes to (i, j).
  if (source.attributes.transposed != destination.attributes.transposed) {
    for (int j = 0; j < to.columns(); ++j) {
      for (int i = 0; i < to.rows(); ++i) to(i, j) = from(j, i);
    }
  } else if (from.stride() == from.rows() && to.stride() == from.stride()) {
    // Neither array has gaps between its columns here, so a single run covers them all.
    std::copy_n(from.data(), from.columns() * from.stride(), to.data());
  } else {
    // Going column by column leaves the destination's padding between columns untouched.
    for (int j = 0; j < from.columns(); ++j)
      std::ranges::copy(from.column(j), to.column(j).begin());
  }
}

template <Element T>
void Conjugate(const DenseMatrix<T>& m) {
  if constexpr (kIsComplex<T>) {
    const MatrixView<T> stored = StoredView(m);
    for (int j = 0; j < stored.columns(); ++j) {
      for (T& x : stored.column(j)) x = Conj(x);
    }
  }
}

// The bound is the stored row count, not the logical one: a 3x5 operand stored transposed has
// columns of 5 and needs a stride of at least 5.
bool CheckStride(const NamedOperand& m, const ErrorFrame& errors) {
  return m.stride >= m.storedRows ||
         errors.refuse("%s.columnStride (%d) must be at least %s.rowCount (%d).\n", m.name,
                       m.stride, m.name, m.storedRows);
}

bool CheckHasRightHandSide(const NamedOperand& m, const ErrorFrame& errors) {
  return m.shape.columns >= 1 ||
         errors.refuse("%s (%dx%d) must represent at least one right-hand side.\n", m.name,
                       m.shape.rows, m.shape.columns);
}

bool CheckSameRightHandSides(const NamedOperand& a, const NamedOperand& b,
                             const ErrorFrame& errors) {
  return a.shape.columns == b.shape.columns ||
         errors.refuse(
             "%s (%dx%d) and %s (%dx%d) do not represent the same number of right-hand sides.\n",
             a.name, a.shape.rows, a.shape.columns, b.name, b.shape.rows, b.shape.columns);
}

// The first failure ends the chain, so at most one message is sent. The counts are equal by the
// last test, so testing `a` covers `b`.
bool CheckOperandPair(const NamedOperand& a, const NamedOperand& b, const ErrorFrame& errors) {
  return CheckStride(a, errors) && CheckStride(b, errors) &&
         CheckSameRightHandSides(a, b, errors) && CheckHasRightHandSide(a, errors);
}

bool CheckRows(const NamedOperand& m, int rows, const char* object, Shape quoted,
               const ErrorFrame& errors) {
  return m.shape.rows == rows ||
         errors.refuse("%s (size %dx%d) does not match dimensions of %s (%d x %d).\n", m.name,
                       m.shape.rows, m.shape.columns, object, quoted.rows, quoted.columns);
}

#define NORV_INSTANTIATE(T, Suffix)                                            \
  template void CopyDenseMatrix(const DenseMatrix<T>&, const DenseMatrix<T>&); \
  template void Conjugate(const DenseMatrix<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
