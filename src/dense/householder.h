// What QR takes from LAPACK: the making of a Householder reflector, and two block sizes.
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"

namespace norv::dense {

// Finds H = I - tau v v^H with v[0] = 1 and H^H x = (beta, 0, ..., 0) for a real beta. Overwrites x
// with beta and the rest of v, and returns tau.
template <Element T>
T Larfg(VectorView<T> x);

// How many reflectors LAPACK would treat as a block in a large LQ factorization, and in applying
// its Q. They size our workspaces.
int FactorLQBlockSize();
int ApplyLQBlockSize();

}  // namespace norv::dense
