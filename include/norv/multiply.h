// Sparse times dense. A is read as its kind and view say, and repeated entries add up. X and Y must
// not overlap. Operands that do not fit A, a non-square A of any kind but NorvOrdinary, and the
// complex kinds 4 to 6 stop the process before anything is written.
//
// Products run on the calling thread and allocate nothing. No alpha is a shortcut: a NaN in A
// reaches Y even when alpha is 0.
#pragma once

#include <norv/matrix.h>

/// Y = alpha A X.
template <typename T>
NORV_API void NorvMultiply(NorvScalar<T> alpha, NorvMatrix<T> A, DenseMatrix<T> X,
                           DenseMatrix<T> Y);
template <typename T>
NORV_API void NorvMultiply(NorvScalar<T> alpha, NorvMatrix<T> A, DenseVector<T> x,
                           DenseVector<T> y);

/// Y = A X.
template <typename T>
NORV_API void NorvMultiply(NorvMatrix<T> A, DenseMatrix<T> X, DenseMatrix<T> Y);
template <typename T>
NORV_API void NorvMultiply(NorvMatrix<T> A, DenseVector<T> x, DenseVector<T> y);

/// Y += alpha A X.
template <typename T>
NORV_API void NorvMultiplyAdd(NorvScalar<T> alpha, NorvMatrix<T> A, DenseMatrix<T> X,
                              DenseMatrix<T> Y);
template <typename T>
NORV_API void NorvMultiplyAdd(NorvScalar<T> alpha, NorvMatrix<T> A, DenseVector<T> x,
                              DenseVector<T> y);

/// Y += A X.
template <typename T>
NORV_API void NorvMultiplyAdd(NorvMatrix<T> A, DenseMatrix<T> X, DenseMatrix<T> Y);
template <typename T>
NORV_API void NorvMultiplyAdd(NorvMatrix<T> A, DenseVector<T> x, DenseVector<T> y);
