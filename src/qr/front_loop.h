// The numeric phase of multifrontal QR.
#pragma once

#include "core/carver.h"
#include "qr/front_view.h"
#include "qr/general_matrix.h"

namespace norv {

// Assembles and factors the fronts in order, from the adjoint of the factored matrix. Stops with
// NorvStatusSingular at the first exact zero on the diagonal of R.
template <Element T>
NorvStatusCode FactorQRFronts(const GeneralMatrix<T>& adjoint, const QRFactor<T>& factor,
                              Carver workspace);

}  // namespace norv
