// With one right-hand side the time goes into reading L. It is then taken a few columns at a time,
// each from its diagonal to its end, since memory delivers a few long streams fastest.

#include "dense/trapezoid.h"

#include "dense/blas.h"
#include "dense/lanes.h"
#include "platform/instruction_set.h"

#include <algorithm>
#include "dense/unrolling.h"

namespace norv::dense {
namespace {

constexpr int kStreams = 8;

int StepFor(int columns, int rightHandSides) { return rightHandSides == 1 ? kStreams : columns; }

// y -= A x, for vectors x and y and at most kStreams columns.
template <Element T>
void SubtractStreams(MatrixView<const T> a, MatrixView<T> x, MatrixView<T> y) {
  platform::WithWidestVectors([=](auto bytes) {
    using L = Lanes<T, bytes>;
    T weights[kStreams] = {};
    std::ranges::copy(x.column(0), weights);
    const auto subtract = [&](int i, int count) {
      L sum = L::Load(&y(i, 0), count);
      UnrolledUpTo<kStreams>(a.columns(),
                             [&](int j) { sum = sum - L::Load(&a(i, j), count) * weights[j]; });
      sum.store(&y(i, 0), 0, count);
    };
    int i = 0;
    for (; i + L::kCount <= a.rows(); i += L::kCount) subtract(i, L::kCount);
    if (i < a.rows()) subtract(i, a.rows() - i);
  });
}

}  // namespace

template <Element T>
void TrapezoidForward(CBLAS_DIAG diagonal, ConstMatrixView<T> l, MatrixView<T> x) {
  const int step = StepFor(l.columns(), x.columns());
  for (int k = 0; k < l.columns(); k += step) {
    const int width = std::min(step, l.columns() - k);
    const auto [l11, l21] = l.trailing(k, k).columnBlock(0, width).splitRows(width);
    const auto [x1, x2] = x.trailing(k, 0).splitRows(width);
    Trsm(CblasLeft, CblasLower, CblasNoTrans, diagonal, l11, x1);
    if (x.columns() == 1) {
      SubtractStreams(l21, x1, x2);
    } else {
      Gemm(CblasNoTrans, CblasNoTrans, -1, l21, x1, 1, x2);
    }
  }
}

template <Element T>
void TrapezoidBackward(CBLAS_DIAG diagonal, ConstMatrixView<T> l, MatrixView<T> x) {
  const int step = StepFor(l.columns(), x.columns());
  for (int end = l.columns(); end > 0; end -= step) {
    const int width = std::min(step, end);
    const int k = end - width;
    const auto [l11, l21] = l.trailing(k, k).columnBlock(0, width).splitRows(width);
    const auto [x1, x2] = x.trailing(k, 0).splitRows(width);
    Gemm(kAdjoint<T>, CblasNoTrans, -1, l21, x2, 1, x1);
    Trsm(CblasLeft, CblasLower, kAdjoint<T>, diagonal, l11, x1);
  }
}

#define NORV_INSTANTIATE(T, Suffix)                                              \
  template void TrapezoidForward(CBLAS_DIAG, ConstMatrixView<T>, MatrixView<T>); \
  template void TrapezoidBackward(CBLAS_DIAG, ConstMatrixView<T>, MatrixView<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv::dense
