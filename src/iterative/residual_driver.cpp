/*
 * Allocates the workspace shared with the method's state and judges convergence in two stages.
 * After a step, the first row of R holds a measure for each column, which is tested against a
 * threshold fixed by the starting residual. Once R holds the true residual again, a second, looser
 * test settles the flags.
 */
#include "iterative/residual_driver.h"

namespace norv {

template <Element T>
bool ResidualDriver<T>::start(CheckedSize stateBytes) {
  const int n = system_.n();
  const int nrhs = system_.nrhs();
  // The extra T for each column covers its starting norm.
  workspace_ =
      Allocation(((CheckedSize(n) + 1) * sizeof(T) + sizeof(bool)) * nrhs + 24 + stateBytes);
  if (!workspace_)
    return errors_.refuse("Failed to allocate workspace of size %ld.\n", long(workspace_.size()));

  Carver carve(workspace_);
  R_ = AsMatrix(MatrixView(carve.take<T>(CheckedSize(n) * nrhs), n, nrhs));
  initialNorms_ = carve.take<Real<T>>(nrhs);
  converged_ = carve.takeFilled(nrhs, false);
  state_ = carve.take<std::byte>(stateBytes).data();

  ComputeResidual(system_, R_);
  for (int j = 0; j < nrhs; ++j) initialNorms_[j] = Norm(Column(R_, j));
  if (nrhs > 0) firstMeasure_ = initialNorms_[0];
  return true;
}

template <Element T>
bool ResidualDriver<T>::flagConvergedColumns() {
  for (int j = 0; j < system_.nrhs(); ++j) {
    const Real<T> measure = std::real(Column(R_, j)[0]);
    if (j == 0) firstMeasure_ = measure;
    // The comparison is strict, so with a threshold of 0 only the test for 0 can pass a column.
    if (!converged_[j]) converged_[j] = measure < threshold(j) || measure == 0;
  }
  return allConverged();
}

// Sets every flag afresh. After 8 steps the factor is sqrt(9) = 3, so a threshold of 1e-6 accepts
// 3e-6 plus the rounding term. With a threshold of 0, only a zero residual passes.
template <Element T>
bool ResidualDriver<T>::confirmConvergedColumns(int steps) {
  // A quasi-residual may fall short by the first factor. Rounding is granted half of the digits.
  const auto shortfall = Real<T>(std::sqrt(steps + 1.0));
  const Real<T> rounding = std::sqrt(std::numeric_limits<Real<T>>::epsilon());
  for (int j = 0; j < system_.nrhs(); ++j) {
    const Real<T> norm = Norm(Column(R_, j));
    // A good starting guess makes the first residual small, but rounding still grows with B.
    const Real<T> scale = std::max(initialNorms_[j], Norm(Column(system_.B, j)));
    converged_[j] =
        norm == 0 || (threshold(j) > 0 && norm < shortfall * threshold(j) + rounding * scale);
  }
  return allConverged();
}

template <Element T>
void ResidualDriver<T>::reportProgress(int steps) const {
  ReportProgress(statusHandler_, "%5d   %10.2e\n", steps, firstMeasure_);
}

template <Element T>
NorvIterationStatus ResidualDriver<T>::reportLimitReached() const {
  return errors_.fail(NorvIterationLimitReached, "Exceeded maximum iteration limit.\n");
}

#define NORV_INSTANTIATE(T, Suffix) template class ResidualDriver<T>;
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
