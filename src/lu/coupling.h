// The part of an LU factor that lies in no front: the singleton pivots, and the entries below them
// and below the diagonal blocks. Elimination never changes these, so they are simply copied.
#pragma once

#include "core/carver.h"
#include "lu/factor.h"

namespace norv {

template <Element T>
NorvStatusCode FactorLUCouplingPart(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                                    Carver workspace);

// Sets one entry of the coupling part, in the column at `position`, from a block of the matrix.
template <Element T>
void CopyCouplingBlock(const LUFactor<T>& factor, int64_t couplingEntry, int position,
                       const NorvMatrix<T>& matrix, int64_t matrixEntry) {
  const MatrixView<T> block = factor.couplingBlock(couplingEntry);
  const int row = factor.symbolic.rowPosition[matrix.structure.rowIndexArray[matrixEntry]];
  SpecialiseForOne(factor.blockSize, [&](auto side) {
    factor.readBlock(matrix, matrixEntry, row, position, side,
                     [&](int i, int j, T value) { block(i, j) = value; });
  });
}

// Inverts or factors a singleton pivot that has just been copied. A zero scalar makes the matrix
// singular; a block that cannot be factored is reported, and leaves the factor incomplete.
template <Element T>
NorvStatusCode FactorSingleton(const LUFactor<T>& factor, int position);

}  // namespace norv
