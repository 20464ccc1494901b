// Retaining, viewing and cleaning up symbolic and numeric factorizations.

#include "direct/lifetime.h"

#include "core/attributes.h"
#include "core/handle.h"
#include "direct/family.h"

#include <norv/unchecked/factorization.h>
#include <norv/unchecked/symbolic.h>

namespace norv {

// Takes one reference on each of the two counts, which DestroyFactorization later drops together.
// The handle must have storage, because the count lives inside it.
template <Element T>
void RetainFactorization(const NorvOpaqueFactorization<T>& factored) {
  _NorvRetainSymbolic(&factored.symbolicFactorization);
  StorageOf(factored).referenceCount.retain();
}

// When two handles share storage, the first call only drops a reference and clears its own
// pointer, and the second frees the memory. Calling it again on a cleared handle does nothing.
template <Element T>
void ReleaseStorage(NorvOpaqueFactorization<T>& factored) {
  if (factored.numericData && StorageOf(factored).referenceCount.release()) {
    // Grown blocks go before the main block, while the handle still leads to its storage. They are
    // freed even when the caller owns that main block.
    if (const auto releaseGrownBlocks = OperationsOf(factored).releaseGrownBlocks)
      releaseGrownBlocks(factored);
    if (!factored.callerOwnsStorage)
      OptionsOf(factored.symbolicFactorization).release(factored.numericData);
  }
  factored.numericData = nullptr;
}

template <Element T>
void DestroyFactorization(NorvOpaqueFactorization<T>& factored) {
  ReleaseStorage(factored);  // First: it needs the record's callback and counts.
  _NorvDestroyOpaqueSymbolic(&factored.symbolicFactorization);
  factored.statusCode = NorvStatusDestroyed;
}

namespace {

// Makes a second handle on the same factors that differs only in its attributes, so nothing is
// copied or factored again. The handle is taken by value, which leaves the caller's own unchanged.
// A view of existing storage holds its own references and needs its own cleanup.
template <Element T>
NorvOpaqueFactorization<T> ViewOf(NorvOpaqueFactorization<T> factored,
                                  NorvAttributesFor<T> attributes) {
  factored.attributes = attributes;
  if (factored.numericData) {
    RetainFactorization(factored);
  } else {
    // The view takes no reference, so it must not name a record that its cleanup would release.
    factored.symbolicFactorization.symbolicData = nullptr;
  }
  return factored;
}

}  // namespace

#define NORV_INSTANTIATE(T, Suffix)                                     \
  template void RetainFactorization(const NorvOpaqueFactorization<T>&); \
  template void ReleaseStorage(NorvOpaqueFactorization<T>&);            \
  template void DestroyFactorization(NorvOpaqueFactorization<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv

using namespace norv;

NorvSymbolicFactorOptions _NorvGetOptionsFromSymbolicFactor(
    const NorvOpaqueSymbolicFactorization* symbolic) {
  return OptionsOf(*symbolic);
}

void _NorvRetainSymbolic(const NorvOpaqueSymbolicFactorization* symbolic) {
  RecordOf(*symbolic).referenceCount.retain();
}

// Accepts a handle without a record, and clears the pointer afterwards, so a repeated call on the
// same object drops no second reference.
void _NorvDestroyOpaqueSymbolic(NorvOpaqueSymbolicFactorization* symbolic) {
  if (symbolic->symbolicData)
    SymbolicOperationsFor(symbolic->factorizationType).releaseRecord(*symbolic);
  symbolic->symbolicData = nullptr;
  symbolic->statusCode = NorvStatusDestroyed;
}

// The returned copy names the same record and stands for the added reference, so the original and
// the copy each need one NorvCleanup.
NorvOpaqueSymbolicFactorization NorvRetain(NorvOpaqueSymbolicFactorization symbolicFactor) {
  if (!IsValid(symbolicFactor)) Stop("Can only retain valid symbolic factorizations.\n");
  _NorvRetainSymbolic(&symbolicFactor);
  return symbolicFactor;
}

// The handle comes by value, so only the local copy is cleared. The caller's variable still holds
// the old pointer and must not be used or cleaned up again on the strength of that reference.
void NorvCleanup(NorvOpaqueSymbolicFactorization symbolicFactor) {
  _NorvDestroyOpaqueSymbolic(&symbolicFactor);
}

template <typename T>
NorvOpaqueFactorization<T> NorvRetain(NorvOpaqueFactorization<T> Factored) {
  // An incomplete factorization gains no reference. The caller gets an empty handle with a
  // bad-argument status, not a copy of the input.
  if (!IsComplete(Factored)) {
    ErrorsOf(Factored.symbolicFactorization)
        .report("Can only retain valid numeric factorizations.\n");
    return EmptyFactorization<T>(NorvStatusBadArgument);
  }
  RetainFactorization(Factored);
  return Factored;
}

template <typename T>
void NorvCleanup(NorvOpaqueFactorization<T> Factored) {
  DestroyFactorization(Factored);
}

// Only the attributes are transposed, and the stored factors are shared with the original. Either
// handle may be cleaned up first, as each holds its own references.
template <typename T>
NorvOpaqueFactorization<T> NorvGetTranspose(NorvOpaqueFactorization<T> Factored) {
  return ViewOf(Factored, Transposed(Factored.attributes, "factor"));
}

// Taking std::complex<R> lets the compiler deduce R and keeps real factorizations out of this
// overload.
template <typename R>
NorvOpaqueFactorization<std::complex<R>> NorvGetConjugateTranspose(
    NorvOpaqueFactorization<std::complex<R>> Factored) {
  return ViewOf(Factored, ConjugateTransposed(Factored.attributes, "factor"));
}

// Besides the public templates, this defines plain functions named by suffix. The one that returns
// the options reads them from the storage, so its handle must have numericData.
#define NORV_INSTANTIATE_PUBLIC(T, Suffix)                                          \
  template NorvOpaqueFactorization<T> NorvRetain(NorvOpaqueFactorization<T>);       \
  template void NorvCleanup(NorvOpaqueFactorization<T>);                            \
  template NorvOpaqueFactorization<T> NorvGetTranspose(NorvOpaqueFactorization<T>); \
  NorvNumericFactorOptions _NorvGetOptionsFromNumericFactor_##Suffix(               \
      const NorvOpaqueFactorization<T>* factored) {                                 \
    return StorageOf(*factored).options;                                            \
  }                                                                                 \
  void _NorvRetainNumeric_##Suffix(const NorvOpaqueFactorization<T>* factored) {    \
    RetainFactorization(*factored);                                                 \
  }                                                                                 \
  void _NorvDestroyOpaqueNumeric_##Suffix(NorvOpaqueFactorization<T>* factored) {   \
    DestroyFactorization(*factored);                                                \
  }
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE_PUBLIC)

#define NORV_INSTANTIATE_COMPLEX(T, Suffix) \
  template NorvOpaqueFactorization<T> NorvGetConjugateTranspose(NorvOpaqueFactorization<T>);
NORV_FOR_EACH_COMPLEX_ELEMENT(NORV_INSTANTIATE_COMPLEX)
