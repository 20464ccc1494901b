// Scaling the rows of right-hand sides and solutions.
#pragma once

#include "dense/element.h"

#include <norv/matrix.h>

#include <cstdint>
#include <span>

namespace norv {

// X = diag(scale) B, in place when b is NULL. An empty `scale` stands for ones, and so does the
// factor of a row flagged in ignoreMask, which may be NULL.
template <Element T>
void ApplyScaling(std::span<const Real<T>> scale, const uint8_t* ignoreMask,
                  std::type_identity_t<const DenseMatrix<T>*> b, const DenseMatrix<T>& x);

}  // namespace norv
