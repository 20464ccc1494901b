// The rows of the right-hand sides that a supernode acts on, packed for the dense routines.
#pragma once

#include "core/dense_operand.h"
#include "symmetric/supernode_view.h"

namespace norv {

// The rows of X that the node's rows stand for, as a panel in the workspace.
template <Element T>
MatrixView<T> Gather(const SupernodeView<T>& node, const OperandView<T>& x,
                     std::span<T> workspace) {
  const MatrixView<T> panel(workspace, node.rows(), x.columns());
  for (int j = 0; j < x.columns(); ++j)
    node.forEachRow(0, panel.rows(), [&](int r, int i) { panel(r, j) = x(i, j); });
  return panel;
}

// Puts back such a panel, or its first rows.
template <Element T>
void Scatter(const SupernodeView<T>& node, MatrixView<T> panel, const OperandView<T>& x) {
  for (int j = 0; j < x.columns(); ++j)
    node.forEachRow(0, panel.rows(), [&](int r, int i) { x(i, j) = panel(r, j); });
}

}  // namespace norv
