// A QR factorization, front by front.
//
// A front is stored row by row and conjugated, so a column-major view shows its adjoint:
//
//                 pivots
//               +-------+-----------+
//               | l s s | s s .  .  |   l: the front's rows of R, as R^H
//       pivots  | l l s | s s s  .  |   s: the vectors of the reflectors, up to the staircase
//               | l l l | s s s  .  |   c: the contribution block
//               +-------+-----------+
//               | l l l | c s s  s  |   CholeskyAtA keeps only the l.
//               | l l l | c c s  s  |
//               +-------+-----------+
#pragma once

#include "qr/reflectors.h"
#include "qr/storage.h"
#include "symbolic/qr/record.h"

namespace norv {

template <Element T>
class QRFrontView : public QRFront {
 public:
  QRFrontView(const QRSymbolicRecord& record, const QRFactorStorage<T>& storage, int f)
      : QRFront(record, f), values_(storage.fronts[f]), tau_(storage.tau) {}

  // [R11^H; R12^H], over matrixColumns(). What lies above the diagonal does not belong to it.
  MatrixView<T> rAdjoint() const { return {values_, columns(), pivots()}; }

  // These three only if Q is kept.
  MatrixView<T> adjoint() const { return {values_, columns(), rows()}; }
  std::span<T> tau() const { return perColumn(tau_); }
  Reflectors<T> reflectors() const { return {adjoint(), tau(), staircase()}; }

 private:
  T* values_;
  T* tau_;
};

template <Element T>
struct QRFactor {
  explicit QRFactor(const NorvOpaqueFactorization<T>& factored)
      : symbolic(RecordOf<QRSymbolicRecord>(factored.symbolicFactorization)),
        storage(StorageOf<QRFactorStorage<T>>(factored)) {}

  int frontCount() const { return symbolic.frontCount; }
  QRFrontView<T> front(int f) const { return {symbolic, storage, f}; }

  const QRSymbolicRecord& symbolic;
  const QRFactorStorage<T>& storage;
};

}  // namespace norv
