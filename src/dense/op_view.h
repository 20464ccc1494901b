// op(A) as a matrix in its own right: the transposition becomes two steps and the conjugation a
// flag, so that one loop serves every op.
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"

namespace norv::dense {

template <Element T>
struct OpView {
  OpView(CBLAS_TRANSPOSE op, MatrixView<const T> a)
      : data(a.data()),
        rowStep(op == CblasNoTrans ? 1 : a.stride()),
        columnStep(op == CblasNoTrans ? a.stride() : 1),
        conjugated(kIsComplex<T> && op == CblasConjTrans) {}

  const T* address(int i, int j) const { return data + i * rowStep + j * columnStep; }
  T operator()(int i, int j) const { return ConjIf(conjugated, *address(i, j)); }

  // The same matrix, with (i, j) as its first element.
  OpView from(int i, int j) const {
    OpView result = *this;
    result.data = address(i, j);
    return result;
  }

  const T* data;
  int64_t rowStep;
  int64_t columnStep;
  bool conjugated;
};

}  // namespace norv::dense
