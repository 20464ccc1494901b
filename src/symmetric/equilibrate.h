// Symmetric scaling in the infinity norm, by Ruiz's iteration.
#pragma once

#include "dense/element.h"

#include <norv/matrix.h>

#include <span>

namespace norv {

// Finds the factors s that bring the largest magnitude in each row of diag(s) A diag(s) towards 1.
// An empty row gets 1. `scale` and `scratch` have an element per scalar row.
template <Element T>
void SymmetricEquilibrate(std::span<Real<T>> scale, std::span<Real<T>> scratch,
                          const NorvMatrix<T>& matrix);

}  // namespace norv
