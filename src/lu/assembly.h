// Putting the entries of the matrix into a front.
#pragma once

#include "lu/factor.h"
#include "lu/front_map.h"

namespace norv {

// Sets `lower` and `upper` to the scaled entries in the supernode's own columns and rows, and to
// zero elsewhere. Of repeated entries the later one stays.
template <Element T>
void AssembleOriginalEntries(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                             int diagonalBlock, const LUFront<T>& front, const LUFrontMaps& maps);

}  // namespace norv
