// NorvGetInertia: reports the counts that the factorization kept.
#include "core/handle.h"
#include "symmetric/storage.h"

#include <norv/factorization.h>

// Only copies counts already stored with the factor, so a call costs the same for any matrix size.
// Returns 0 on success; on -1 the three outputs are left unwritten.
template <typename T>
int NorvGetInertia(NorvOpaqueFactorization<T> Factored, int* positiveCount, int* zeroCount,
                   int* negativeCount) {
  if (!norv::CheckComplete(Factored)) return -1;
  if (Factored.symbolicFactorization.factorizationType != NorvFactorizationLDLTTPP) {
    norv::ErrorsOf(Factored.symbolicFactorization)
        .report(
            "NorvGetInertia is only supported for factorizations of type NorvFactorizationLDLTTPP");
    return -1;
  }
  // Read as symmetric storage only once the type check above has passed.
  const auto& storage = norv::StorageOf<norv::SymmetricFactorStorage<T>>(Factored);
  *positiveCount = storage.positivePivots;
  *zeroCount = storage.zeroPivots;
  *negativeCount = storage.negativePivots;
  return 0;
}

// The template's body is in this source file, so callers elsewhere link against these explicit
// instantiations.
#define NORV_INSTANTIATE(T, Suffix) \
  template int NorvGetInertia(NorvOpaqueFactorization<T>, int*, int*, int*);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)
