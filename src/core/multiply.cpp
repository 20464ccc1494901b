// The public products: they check their operands and call the kernel.

#include "core/attributes.h"
#include "core/dense_operand.h"
#include "core/error_frame.h"
#include "core/sparse_product.h"

#include <norv/multiply.h>
#include <norv/unchecked/matrix.h>

using namespace norv;

namespace {

// Multiplies a sparse matrix by dense matrices or vectors, once the operands are known to fit the
// matrix as its view presents it. The public overloads pass on alpha, or 1 where the caller gives
// none, and a flag for adding to Y instead of overwriting it. Both CheckedProduct overloads finish
// their checks before SparseProduct, which makes none itself.
template <Element T>
void CheckedProduct(bool addTo, T alpha, const NorvMatrix<T>& A, const DenseMatrix<T>& X,
                    const DenseMatrix<T>& Y) {
  const ErrorFrame stop;
  // Counted in scalars, after any transposition: 3 by 5 stored blocks of size 2 under a transposed
  // view give m = 10 and n = 6, so Y is checked against 10 rows and X against 6.
  const auto [m, n] = LogicalShape(A.structure);
  const Shape columnsFirst = {n, m};
  CheckOperandPair({"Y", Y}, {"X", X}, stop);
  CheckRows({"Y", Y}, m, "matrix A", columnsFirst, stop);
  CheckRows({"X", X}, n, "matrix A", columnsFirst, stop);
  CheckKind(A.structure, stop);
  SparseProduct(addTo, alpha, A, X, Y);
}

// The count must match exactly. The matrix shape serves only the message.
void CheckCount(const char* name, int count, int expected, Shape matrix) {
  if (count == expected) return;
  Stop("Matrix dimensions (%dx%d) do not match %s vector dimensions %dx%d\n", matrix.rows,
       matrix.columns, name, count, 1);
}

template <Element T>
void CheckedProduct(bool addTo, T alpha, const NorvMatrix<T>& A, DenseVector<T> x,
                    DenseVector<T> y) {
  const Shape shape = LogicalShape(A.structure);
  CheckCount("x", x.count, shape.columns, shape);
  CheckCount("y", y.count, shape.rows, shape);
  CheckKind(A.structure, ErrorFrame());
  SparseProduct(addTo, alpha, A, AsMatrix(x), AsMatrix(y));
}

}  // namespace

template <typename T>
void NorvMultiply(NorvScalar<T> alpha, NorvMatrix<T> A, DenseMatrix<T> X, DenseMatrix<T> Y) {
  // With false, the old contents of Y do not enter the result. Y must not overlap X, which the
  // kernel still reads while it writes Y.
  CheckedProduct(false, alpha, A, X, Y);
}

template <typename T>
void NorvMultiply(NorvScalar<T> alpha, NorvMatrix<T> A, DenseVector<T> x, DenseVector<T> y) {
  CheckedProduct(false, alpha, A, x, y);
}

template <typename T>
void NorvMultiply(NorvMatrix<T> A, DenseMatrix<T> X, DenseMatrix<T> Y) {
  // Alpha takes no part in deducing T, so the int 1 simply converts to the element type.
  NorvMultiply(1, A, X, Y);
}

template <typename T>
void NorvMultiply(NorvMatrix<T> A, DenseVector<T> x, DenseVector<T> y) {
  NorvMultiply(1, A, x, y);
}

template <typename T>
void NorvMultiplyAdd(NorvScalar<T> alpha, NorvMatrix<T> A, DenseMatrix<T> X, DenseMatrix<T> Y) {
  CheckedProduct(true, alpha, A, X, Y);
}

template <typename T>
void NorvMultiplyAdd(NorvScalar<T> alpha, NorvMatrix<T> A, DenseVector<T> x, DenseVector<T> y) {
  CheckedProduct(true, alpha, A, x, y);
}

template <typename T>
void NorvMultiplyAdd(NorvMatrix<T> A, DenseMatrix<T> X, DenseMatrix<T> Y) {
  NorvMultiplyAdd(1, A, X, Y);
}

template <typename T>
void NorvMultiplyAdd(NorvMatrix<T> A, DenseVector<T> x, DenseVector<T> y) {
  NorvMultiplyAdd(1, A, x, y);
}

// The templates are defined in a source file, so callers elsewhere link to these instantiations.
// _NorvSpMV_ goes straight to the kernel, so its caller must already have matched the shapes and
// the kind.
#define NORV_INSTANTIATE(T, Suffix)                                                \
  template void NorvMultiply(T, NorvMatrix<T>, DenseMatrix<T>, DenseMatrix<T>);    \
  template void NorvMultiply(T, NorvMatrix<T>, DenseVector<T>, DenseVector<T>);    \
  template void NorvMultiply(NorvMatrix<T>, DenseMatrix<T>, DenseMatrix<T>);       \
  template void NorvMultiply(NorvMatrix<T>, DenseVector<T>, DenseVector<T>);       \
  template void NorvMultiplyAdd(T, NorvMatrix<T>, DenseMatrix<T>, DenseMatrix<T>); \
  template void NorvMultiplyAdd(T, NorvMatrix<T>, DenseVector<T>, DenseVector<T>); \
  template void NorvMultiplyAdd(NorvMatrix<T>, DenseMatrix<T>, DenseMatrix<T>);    \
  template void NorvMultiplyAdd(NorvMatrix<T>, DenseVector<T>, DenseVector<T>);    \
  void _NorvSpMV_##Suffix(bool addTo, T alpha, NorvMatrix<T> A, DenseMatrix<T> X,  \
                          DenseMatrix<T> Y) {                                      \
    SparseProduct(addTo, alpha, A, X, Y);                                          \
  }
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)
