// Solving and multiplying with a view, once the arguments have been checked.
#pragma once

#include "core/checked_size.h"
#include "dense/element.h"

#include <norv/subfactor.h>

namespace norv {

enum class SubfactorOperation { kSolve, kMultiply };

template <Element T>
CheckedSize SubfactorWorkspaceBytes(const NorvOpaqueSubfactor<T>& view, int rightHandSides) {
  return CheckedSize(view.workspacePerRightHandSide) * rightHandSides + view.workspaceBase;
}

// X = M^-1 B or X = M B, for the matrix M that the view stands for; in place when b is NULL. If the
// piece has no such operation it reports, and writes nothing.
template <Element T>
void ApplySubfactor(SubfactorOperation operation, const NorvOpaqueSubfactor<T>& view,
                    const DenseMatrix<T>* b, const DenseMatrix<T>& x, void* workspace);

}  // namespace norv
