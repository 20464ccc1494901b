// The vector operations of the iterative methods. They are our own loops rather than the BLAS's:
// bound by memory, they gain from being fused, and would only lose by waking threads.
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"

namespace norv {

// x^H y.
template <Element T>
T Dot(VectorView<T> x, VectorView<T> y);

// The 2-norm, safe from overflow and underflow.
template <Element T>
Real<T> Norm(VectorView<T> x);

// y += alpha x.
template <Element T>
void Axpy(Scalar<T> alpha, VectorView<T> x, VectorView<T> y);

// y += alpha x, and the norm of the result.
template <Element T>
Real<T> AxpyAndNorm(Scalar<T> alpha, VectorView<T> x, VectorView<T> y);

// y = x + beta y. With beta = 0, y is not read.
template <Element T>
void Xpby(VectorView<T> x, Scalar<T> beta, VectorView<T> y);

// x *= alpha.
template <Element T>
void Scale(Scalar<T> alpha, VectorView<T> x);

// y = x / norm, or y = 0 if the norm is 0. y may be x.
template <Element T>
void Normalise(VectorView<T> x, Real<T> norm, VectorView<T> y);

template <Element T>
void Copy(VectorView<T> x, VectorView<T> y) {
  Xpby(x, 0, y);
}

template <Element T>
void SetToZero(VectorView<T> x) {
  for (int i = 0; i < x.size(); ++i) x[i] = 0;
}

}  // namespace norv
