// Equilibration is Ruiz's iteration in the infinity norm: rows and columns are divided, both at
// once, by the square roots of their largest magnitudes.
//
// A matrix that is square only without its ignored rows or columns has more positions along one
// axis than the storage has factors. Those positions are ignored ones, and their factor is 1.

#include "lu/scaling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace norv {
namespace {

constexpr int kSweeps = 3;

// The factors of the rows, or of the columns, by scalar position.
template <typename R>
class AxisEquilibration {
 public:
  AxisEquilibration(std::span<R> factors, Carver& workspace)
      : factors_(factors), largest_(workspace.takeFilled<R>(factors.size(), 0)) {
    std::ranges::fill(factors_, 1);
  }

  R factor(size_t index) const { return index < factors_.size() ? factors_[index] : 1; }

  void observe(size_t index, R magnitude) {
    if (index < largest_.size() && magnitude > largest_[index]) largest_[index] = magnitude;
  }

  // An empty line gets an infinite factor, whose products are NaN and so are never observed.
  void endSweep() {
    for (size_t i = 0; i < factors_.size(); ++i)
      factors_[i] = largest_[i] == 0 ? kInfinity : R(factors_[i] / std::sqrt(double{largest_[i]}));
    std::ranges::fill(largest_, 0);
  }

  void finish() { std::ranges::replace(factors_, kInfinity, R(1)); }

 private:
  static constexpr R kInfinity = std::numeric_limits<R>::infinity();

  std::span<R> factors_;
  std::span<R> largest_;
};

template <Element T>
void ComputeLUEquilibration(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                            Carver workspace) {
  const LUSymbolicRecord& symbolic = factor.symbolic;
  const NorvStructureFor<T>& a = matrix.structure;
  AxisEquilibration rows(std::span(factor.storage.rowScaling, symbolic.scalarDimension), workspace);
  AxisEquilibration columns(std::span(factor.storage.columnScaling, symbolic.scalarDimension),
                            workspace);

  const auto observeBlock = [&](int64_t entry, int row, int column, auto side) {
    const MatrixView<T> block = BlockAt(matrix.values, entry, side);
    for (int j = 0; j < side; ++j) {
      for (int i = 0; i < side; ++i) {
        const int r = symbolic.rowPosition[row] * side + i;
        const int c = symbolic.columnPosition[column] * side + j;
        const Real<T> magnitude = std::abs(block(i, j)) * rows.factor(r) * columns.factor(c);
        rows.observe(r, magnitude);
        columns.observe(c, magnitude);
      }
    }
  };
  for (int sweep = 0; sweep < kSweeps; ++sweep) {
    for (int column = 0; column < a.columnCount; ++column) {
      ForEachEntryOfColumn(a, column, [&](int64_t entry, int row) {
        SpecialiseForOne(factor.blockSize,
                         [&](auto side) { observeBlock(entry, row, column, side); });
      });
    }
    rows.endSweep();
    columns.endSweep();
  }
  rows.finish();
  columns.finish();
}

// Calls visit(ours, theirs) for each factor of the storage and its twin in the caller's array,
// which has the rows and then the columns, both in the numbering of the matrix.
template <Element T>
void PairFactors(const LUFactor<T>& factor, std::span<Real<T>> callers, auto visit) {
  const LUSymbolicRecord& symbolic = factor.symbolic;
  const int side = factor.blockSize;
  const std::span<Real<T>> callersColumns = callers.subspan(symbolic.rowOrder.size() * side);
  for (uint32_t i = 0; i < symbolic.scalarDimension; ++i) {
    visit(factor.storage.rowScaling[i], callers[symbolic.rowOrder[i / side] * side + i % side]);
    visit(factor.storage.columnScaling[i],
          callersColumns[symbolic.columnOrder[i / side] * side + i % side]);
  }
}

}  // namespace

template <Element T>
void PrepareLUScaling(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                      const NorvNumericFactorOptions& options, Carver workspace) {
  using R = Real<T>;
  const NorvScalingMode mode = options.scalingMode;
  const bool hasRoom = factor.storage.rowScaling != nullptr;
  if (hasRoom && mode == NorvScalingModeEquilibrate)
    ComputeLUEquilibration(factor, matrix, workspace);
  if (!options.scaleFactors) return;

  const Shape shape = StoredShape(matrix.structure);
  const std::span callers(static_cast<R*>(options.scaleFactors),
                          size_t(shape.rows) + shape.columns);
  if (hasRoom && mode != NorvScalingModeDefault && mode != NorvScalingModeEquilibrate)
    PairFactors(factor, callers, [](R& ours, R theirs) { ours = theirs; });
  if (mode == NorvScalingModeUser) return;
  std::ranges::fill(callers, 1);
  if (hasRoom) PairFactors(factor, callers, [](R ours, R& theirs) { theirs = ours; });
}

#define NORV_INSTANTIATE(T, Suffix)                                        \
  template void PrepareLUScaling(const LUFactor<T>&, const NorvMatrix<T>&, \
                                 const NorvNumericFactorOptions&, Carver);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
