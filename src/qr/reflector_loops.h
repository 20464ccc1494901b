// Reflectors applied by our own loops: for a C too thin, or vectors too short, for matrix products
// to pay.
#pragma once

#include "qr/reflectors.h"

namespace norv {

// As ApplyReflectorsFromRight, and without a work area.
template <Element T>
void ApplyReflectorsUnblocked(const Reflectors<T>& reflectors, IndexRange range, QProduct product,
                              MatrixView<T> c);

}  // namespace norv
