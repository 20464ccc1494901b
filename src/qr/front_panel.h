// The rows of the right-hand sides that a front's part of R acts on, packed for the dense routines.
#pragma once

#include "core/carver.h"
#include "core/dense_operand.h"

#include <span>

namespace norv {

// The rows of X for a front's columns, as a packed panel in the workspace.
template <Element T>
MatrixView<T> Gather(OperandView<T> x, std::span<const int32_t> rows, Carver workspace) {
  const auto elements = workspace.take<T>(CheckedSize(rows.size()) * x.columns(), alignof(T));
  const MatrixView<T> panel(elements, int(rows.size()), x.columns());
  for (int j = 0; j < panel.columns(); ++j) {
    for (int i = 0; i < panel.rows(); ++i) panel(i, j) = x(rows[i], j);
  }
  return panel;
}

template <Element T>
void Scatter(MatrixView<T> panel, std::span<const int32_t> rows, OperandView<T> x) {
  for (int j = 0; j < panel.columns(); ++j) {
    for (int i = 0; i < panel.rows(); ++i) x(rows[i], j) = panel(i, j);
  }
}

}  // namespace norv
