// Products with the Q of a Householder factorization F = Q R, where Q has the shape of F.
//
// An operand on the long side of Q has a row for each row of F. One on the short side has a row for
// each column of F, in F's own numbering: the pivot order is folded into the kernels. Operands may
// have further rows and must not overlap. The factorization is only read.
#pragma once

#include "core/carver.h"
#include "qr/front_view.h"

namespace norv {

struct SolveWorkspace {
  uint64_t base;
  uint64_t perRightHandSide;
};

// The bytes that either product needs. panelRows must be at least the rows of any front.
template <Element T>
SolveWorkspace QueryApplyQWorkspace(int panelRows, const QRSymbolicRecord& record);

// X = Q^H W. The rows of X for ignored columns, and any further ones, are left alone.
template <Element T>
void ApplyQAdjoint(const QRFactor<T>& factor, const DenseMatrix<T>& w, const DenseMatrix<T>& x,
                   Carver workspace);

// X = Q W. Ignored and further rows of X become zero.
template <Element T>
void ApplyQ(const QRFactor<T>& factor, const DenseMatrix<T>& w, const DenseMatrix<T>& x,
            Carver workspace);

}  // namespace norv
