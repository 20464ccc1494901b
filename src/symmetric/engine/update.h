// Sending a factored supernode's Schur complement, -L21 D L21^H, to its ancestors.
#pragma once

#include "symmetric/engine/context.h"

namespace norv {

// Returns false if it gave up because another supernode has failed.
template <Element T>
[[nodiscard]] bool UpdateAncestors(const SupernodeFactorContext<T>& context,
                                   const Workplace<T>& workplace, const SupernodeView<T>& node);

}  // namespace norv
