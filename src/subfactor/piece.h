// Which pieces a factorization has, and what its analysis says about them.
#pragma once

#include "core/error_frame.h"
#include "core/sparse_matrix.h"
#include "subfactor/row_permutation.h"

#include <norv/subfactor.h>

namespace norv {

// Reports a piece that this type of factorization lacks, and then returns false.
bool CheckHasPiece(NorvSubfactorType piece, NorvFactorizationType type, const ErrorFrame& errors);

// Whether the piece is the Q of QR, the only one that need not be square.
bool IsHouseholderQ(NorvSubfactorType piece, const NorvOpaqueSymbolicFactorization& symbolic);

// The permutation that is the piece, or that leads between its numbering and that of the matrix.
RowPermutation PermutationFor(NorvSubfactorType piece,
                              const NorvOpaqueSymbolicFactorization& symbolic);

// In scalars, ignored rows and columns included.
Shape PieceShape(NorvSubfactorType piece, const NorvOpaqueSymbolicFactorization& symbolic);

}  // namespace norv
