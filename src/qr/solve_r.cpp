/*
 * Solves with R or R^H one front at a time: gathers the front's rows of X into a dense panel, runs
 * a trapezoidal kernel on it, and scatters the result back.
 */
#include "qr/solve_r.h"

#include "dense/trapezoid.h"
#include "qr/front_panel.h"

namespace norv {

template <Element T>
void SolveR(const QRFactor<T>& factor, const DenseMatrix<T>& x, Carver workspace) {
  for (int f = factor.frontCount() - 1; f >= 0; --f) {
    const QRFrontView<T> front = factor.front(f);
    const MatrixView<T> panel = Gather<T>(x, front.matrixColumns(), workspace);
    dense::TrapezoidBackward(CblasNonUnit, front.rAdjoint(), panel);
    // Rows past the pivots were solved by later fronts and are only read here, so they stay as
    // they are.
    Scatter<T>(panel.rowBlock(0, front.pivots()), front.pivotColumns(), x);
  }
}

template <Element T>
void SolveRAdjoint(const QRFactor<T>& factor, const DenseMatrix<T>& x, Carver workspace) {
  for (int f = 0; f < factor.frontCount(); ++f) {
    const QRFrontView<T> front = factor.front(f);
    const MatrixView<T> panel = Gather<T>(x, front.matrixColumns(), workspace);
    dense::TrapezoidForward(CblasNonUnit, front.rAdjoint(), panel);
    // The whole panel goes back, since its rows past the pivots carry updates for later fronts.
    Scatter<T>(panel, front.matrixColumns(), x);
  }
}

#define NORV_INSTANTIATE(T, Suffix)                                        \
  template void SolveR(const QRFactor<T>&, const DenseMatrix<T>&, Carver); \
  template void SolveRAdjoint(const QRFactor<T>&, const DenseMatrix<T>&, Carver);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
