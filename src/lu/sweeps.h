// Forward and backward substitution through the fronts of one diagonal block.
#pragma once

#include "dense/matrix_view.h"
#include "lu/factor.h"

#include <span>

namespace norv {

// The right-hand sides and the solution, by scalar position. They are kept apart because pivoting
// pairs a row with the column of another position.
template <Element T>
struct LUSolveSpace {
  MatrixView<T> b;
  MatrixView<T> x;
  std::span<T> scratch;  // As large as either.
};

// Each solves with the supernodes from begin to end - 1: it uses up their rows of b, and sets their
// rows of x.
template <Element T>
void SolveLUDiagonalBlock(const LUFactor<T>& factor, int begin, int end,
                          const LUSolveSpace<T>& space);

template <Element T>
void SolveLUDiagonalBlockTransposed(const LUFactor<T>& factor, int begin, int end,
                                    const LUSolveSpace<T>& space);

}  // namespace norv
