// The dense factorization of one front.
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"

#include <cstdint>
#include <span>

namespace norv {

// Overwrites V, the adjoint of a front, with its LQ factorization V = L Q^H: L = R^H on and below
// the diagonal, and the Reflectors to the right of it. Row j of V must be zero from column
// staircase[j] on. `work` is as for ApplyReflectorsFromRight.
template <Element T>
void FactorQRFront(MatrixView<T> v, std::span<const int32_t> staircase, std::span<T> tau,
                   std::span<T> work);

}  // namespace norv
