// Bringing the entries of the matrix into the blocks of the factor.
#pragma once

#include "symmetric/supernode_view.h"

#include <norv/matrix.h>

namespace norv {

// Adds the entries of S A S in the columns of supernode s to its block, which has not been widened
// yet. A is the matrix that the argument stands for.
template <Element T>
void AssembleMatrixEntries(const SymmetricFactor<T>& factor, const NorvMatrix<T>& matrix, int s);

}  // namespace norv
