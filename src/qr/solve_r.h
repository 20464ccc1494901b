// Substitution with the R of F = Q R, in place.
//
// X has a row for each column of F, in F's own numbering; those of ignored columns, and any further
// ones, are left alone. The workspace needs maxFrontColumns elements for each right-hand side.
#pragma once

#include "core/carver.h"
#include "qr/front_view.h"

namespace norv {

// X = R^-1 X.
template <Element T>
void SolveR(const QRFactor<T>& factor, const DenseMatrix<T>& x, Carver workspace);

// X = R^-H X.
template <Element T>
void SolveRAdjoint(const QRFactor<T>& factor, const DenseMatrix<T>& x, Carver workspace);

}  // namespace norv
