// The life of a supernode: its block is cleared, receives the updates of its descendants and the
// entries of the matrix, takes in delayed columns, is factored, and updates its own ancestors.
#pragma once

#include "symmetric/engine/context.h"

#include <algorithm>

namespace norv {

// Must precede the first update that the supernode receives.
template <Element T>
void ClearSupernode(const SymmetricFactor<T>& factor, int s) {
  const MatrixView<T> values = factor.laidOutNode(s).values();
  std::fill_n(values.data(), values.stride() * values.columns(), T{});
}

// Factors the supernodes from `first` to `last`. These are either whole subtrees, which it clears
// too, or one cleared supernode whose children are done. Returns false if one of them cannot be
// factored, or if the work was given up because of a failure elsewhere.
template <Element T>
[[nodiscard]] bool FactorSupernodes(const SupernodeFactorContext<T>& context,
                                    const Workplace<T>& workplace, int first, int last);

}  // namespace norv
