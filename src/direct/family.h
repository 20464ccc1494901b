// The three families of direct methods, each as a table of what the entry points need from it.
#pragma once

#include "core/error_frame.h"
#include "dense/element.h"

#include <norv/factorization.h>

#include <cstddef>
#include <span>

namespace norv {

enum class Family { kSymmetric, kQR, kLU };

// An unknown type counts as symmetric, and is refused there.
inline Family FamilyOf(NorvFactorizationType type) {
  if (type >= NorvFactorizationLUAuto && type <= NorvFactorizationLUThresholdPivoting)
    return Family::kLU;
  if (type == NorvFactorizationHouseholderQR || type == NorvFactorizationCholeskyOfAtA)
    return Family::kQR;
  return Family::kSymmetric;
}

struct SymbolicOperations {
  NorvOpaqueSymbolicFactorization (*analyse)(NorvFactorizationType, const NorvMatrixStructure&,
                                             const NorvSymbolicFactorOptions&);

  // Drops one reference; the last one frees the record.
  void (*releaseRecord)(const NorvOpaqueSymbolicFactorization&);
};

template <Element T>
struct NumericOperations {
  // Reports a matrix or options that the family cannot factor with, and then returns false.
  bool (*accepts)(const NorvMatrix<T>&, const NorvNumericFactorOptions&, const ErrorFrame&);

  NorvOpaqueFactorization<T> (*factorOneShot)(NorvFactorizationType, const NorvMatrix<T>&,
                                              const NorvSymbolicFactorOptions&,
                                              const NorvNumericFactorOptions&);

  // Completes a new handle that so far holds only its analysis: sets its attributes and its solve
  // workspace sizes, and lays the storage out in the block given or, if that is NULL, in one that
  // it allocates. If that fails it reports, and numericData stays NULL.
  void (*prepare)(NorvOpaqueFactorization<T>&, const NorvMatrix<T>&,
                  const NorvNumericFactorOptions&, void* factorStorage);

  // Factors into the handle's storage and, if it got as far as writing, calls ConcludeFactoring.
  void (*refactor)(const NorvMatrix<T>&, NorvOpaqueFactorization<T>&,
                   const NorvNumericFactorOptions&, void* workspace);

  // Solves with the matrix that the view stands for; in place when b is NULL.
  void (*solve)(const NorvOpaqueFactorization<T>&, const DenseMatrix<T>* b, const DenseMatrix<T>& x,
                std::span<std::byte> workspace);

  // Frees the blocks that delayed pivots made too large for the storage. NULL if there can be none.
  void (*releaseGrownBlocks)(const NorvOpaqueFactorization<T>&);
};

SymbolicOperations SymbolicOperationsFor(NorvFactorizationType type);

template <Element T>
NumericOperations<T> NumericOperationsFor(NorvFactorizationType type);

template <Element T>
NumericOperations<T> OperationsOf(const NorvOpaqueFactorization<T>& factored) {
  return NumericOperationsFor<T>(factored.symbolicFactorization.factorizationType);
}

}  // namespace norv
