/*
 * Carves one block into a QR factor's header, front table, reserved values, optional tau and
 * fronts; what is taken here must fit in FactorBytes.
 */
#include "qr/storage.h"

#include "core/sparse_matrix.h"
#include "symbolic/qr/record.h"

#include <new>
#include "core/carver.h"

namespace norv {

template <Element T>
QRFactorStorage<T>* LayOutQRFactorStorage(const NorvOpaqueSymbolicFactorization& symbolic,
                                          const NorvNumericFactorOptions& options, void* block) {
  const auto& record = RecordOf<QRSymbolicRecord>(symbolic);
  Carver carve(block, FactorBytes<T>(symbolic));
  // Aligned for T and no further, so that these arrays follow each other without padding.
  const auto takeElements = [&](int64_t count) { return carve.take<T>(count, alignof(T)).data(); };

  auto* const storage = new (carve.take<QRFactorStorage<T>>(1).data()) QRFactorStorage<T>();
  storage->options = options;
  storage->fronts = carve.take<T*>(record.frontCount).data();
  const Shape shape = StoredShape(symbolic);
  storage->auxiliaryValues = takeElements(std::min(shape.rows, shape.columns));
  // Without Q, tau keeps the NULL that the constructor gave it.
  if (KeepsQ(symbolic)) storage->tau = takeElements(record.frontColumnStart[record.frontCount]);
  for (int f = 0; f < record.frontCount; ++f) {
    const QRFront front(record, f);
    // Without Q the pivot rows suffice: a front of 5 rows, 2 pivots and 8 columns takes 16
    // elements instead of 40. The product is formed in 64 bits.
    const int64_t keptRows = KeepsQ(symbolic) ? front.rows() : front.pivots();
    storage->fronts[f] = takeElements(keptRows * front.columns());
  }
  return storage;
}

#define NORV_INSTANTIATE(T, Suffix)                                                             \
  template QRFactorStorage<T>* LayOutQRFactorStorage<T>(const NorvOpaqueSymbolicFactorization&, \
                                                        const NorvNumericFactorOptions&, void*);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
