/*
 * Decides which pieces a type of factorization offers and finds the permutation and the shape of a
 * piece. CheckHasPiece needs just the type and should come first: the other functions report no
 * errors and rely on the piece being there. They choose the symbolic record by family, and
 * PieceShape gets the order of a square piece from PermutationFor.
 */
#include "subfactor/piece.h"

#include "direct/family.h"
#include "symbolic/lu/record.h"
#include "symbolic/qr/record.h"
#include "symbolic/symmetric/record.h"

namespace norv {

bool CheckHasPiece(NorvSubfactorType piece, NorvFactorizationType type, const ErrorFrame& errors) {
  const Family family = FamilyOf(type);
  // Cholesky has no separate D, so within the symmetric family the other types alone offer one.
  const bool isLDLT = family == Family::kSymmetric && type != NorvFactorizationLLT;
  switch (piece) {
    case NorvSubfactorPermutation:
      return true;

    case NorvSubfactorScaling:
      return isLDLT || errors.refuse("Subfactor Type only valid for LDL^T or LU factorizations.\n");

    case NorvSubfactorLowerFactor:
    case NorvSubfactorPermutedScaledLower:
      return family == Family::kSymmetric ||
             errors.refuse("Subfactor Type only valid for Cholesky and LDL^T factorizations.\n");

    case NorvSubfactorDiagonal:
      return isLDLT || errors.refuse("Subfactor Type only valid for LDL^T factorizations.\n");

    case NorvSubfactorQ:
      return type == NorvFactorizationHouseholderQR || family == Family::kLU ||
             errors.refuse("NorvSubfactorQ only valid for QR or LU factorizations.\n");

    case NorvSubfactorRFactor:
    case NorvSubfactorRPermuted:
      return family == Family::kQR ||
             errors.refuse("Subfactor Type only valid for QR and CholeskyAtA factorizations.\n");

    default:
      return errors.refuse("Invalid subfactor type.");
  }
}

// Testing the family is enough once CheckHasPiece has passed, since within the QR family it grants
// Q to NorvFactorizationHouseholderQR alone.
bool IsHouseholderQ(NorvSubfactorType piece, const NorvOpaqueSymbolicFactorization& symbolic) {
  return piece == NorvSubfactorQ && FamilyOf(symbolic.factorizationType) == Family::kQR;
}

RowPermutation PermutationFor(NorvSubfactorType piece,
                              const NorvOpaqueSymbolicFactorization& symbolic) {
  switch (FamilyOf(symbolic.factorizationType)) {
    case Family::kLU: {
      const auto& record = RecordOf<LUSymbolicRecord>(symbolic);
      // The entries number blocks, not scalars: 4 entries with a block size of 3 make a
      // permutation of order 12.
      return {piece == NorvSubfactorQ ? record.columnPosition : record.rowPosition,
              symbolic.blockSize};
    }
    case Family::kQR: {
      const auto& record = RecordOf<QRSymbolicRecord>(symbolic);
      // The block size stays at its default of 1 here and in the symmetric case, as both lengths
      // already count scalars.
      return {{record.columnOrder, size_t(FactoredColumnsOf(symbolic))}};
    }
    default: {
      const auto& record = RecordOf<SymmetricSymbolicRecord>(symbolic);
      return {{record.columnPosition, size_t(record.scalarColumnCount)}};
    }
  }
}

Shape PieceShape(NorvSubfactorType piece, const NorvOpaqueSymbolicFactorization& symbolic) {
  if (IsHouseholderQ(piece, symbolic)) {
    const auto& record = RecordOf<QRSymbolicRecord>(symbolic);
    return StoredShape(symbolic).transposedIf(record.storedColumnsAreRows);
  }
  const int order = PermutationFor(piece, symbolic).order();
  return {order, order};
}

}  // namespace norv
