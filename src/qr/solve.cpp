// With F = Q R tall, a handle and its adjoint view stand for F and F^H, in either order. The plain
// transpose of a complex matrix is the conjugate of its adjoint, so that view solves as the adjoint
// one does, with B and X conjugated.

#include "qr/solve.h"

#include "core/attributes.h"
#include "core/dense_operand.h"
#include "qr/apply_q.h"
#include "qr/solve_r.h"

#include <algorithm>

namespace norv {
namespace {

// R^H R X = B.
template <Element T>
void SolveNormalEquations(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>* b,
                          const DenseMatrix<T>& x, Carver workspace) {
  const QRFactor<T> factor(factored);
  const bool conjugate = IsPlainComplexTranspose(factored.attributes);
  if (b) CopyDenseMatrix(*b, x);
  if (conjugate) Conjugate(x);
  SolveRAdjoint(factor, x, workspace);
  SolveR(factor, x, workspace);
  if (conjugate) Conjugate(x);
}

// X = R^-1 Q^H B for F, which is the least-squares solution, and X = Q R^-H B for F^H, which is the
// one of minimum norm.
template <Element T>
void SolveWithQ(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>& b,
                const DenseMatrix<T>& x, Carver workspace) {
  const QRFactor<T> factor(factored);
  const bool viewsStored =
      factored.attributes.transposed == factored.symbolicFactorization.attributes.transposed;
  const bool conjugate = IsPlainComplexTranspose(factored.attributes);

  Carver rest = workspace;
  const Shape shape = ShapeOf(b);
  const auto copy = rest.take<T>(CheckedSize(shape.rows) * shape.columns);
  const DenseMatrix<T> w = AsMatrix(MatrixView<T>(copy, shape.rows, shape.columns));
  CopyDenseMatrix(b, w);
  if (conjugate) {
    Conjugate(w);
    Conjugate(x);  // So that the rows which the solve leaves alone come out as they were.
  }
  if (viewsStored != factor.symbolic.storedColumnsAreRows) {
    ApplyQAdjoint(factor, w, x, rest);
    SolveR(factor, x, workspace);
  } else {
    SolveRAdjoint(factor, w, rest);
    ApplyQ(factor, w, x, rest);
  }
  if (conjugate) Conjugate(x);
}

}  // namespace

template <Element T>
void SolveQR(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>* b,
             const DenseMatrix<T>& x, std::span<std::byte> workspace) {
  if (KeepsQ(factored.symbolicFactorization)) {
    SolveWithQ(factored, b ? *b : x, x, Carver(workspace));
  } else {
    SolveNormalEquations(factored, b, x, Carver(workspace));
  }
}

#define NORV_INSTANTIATE(T, Suffix)                                               \
  template void SolveQR(const NorvOpaqueFactorization<T>&, const DenseMatrix<T>*, \
                        const DenseMatrix<T>&, std::span<std::byte>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
