// Views and cleanup of sparse matrices, and the mappings between the two attribute layouts.

#include "core/attributes.h"
#include "core/error_frame.h"

#include <norv/matrix.h>
#include <norv/unchecked/matrix.h>

#include <cstdlib>

using namespace norv;

// No element moves: the result shares its arrays with the argument, and only the attributes
// differ. Cleaning up either one therefore ends the life of both.
template <typename T>
NorvMatrix<T> NorvGetTranspose(NorvMatrix<T> A) {
  A.structure.attributes = Transposed(A.structure.attributes, "matrix");
  return A;
}

template <typename R>
NorvMatrix<std::complex<R>> NorvGetConjugateTranspose(NorvMatrix<std::complex<R>> A) {
  A.structure.attributes = ConjugateTransposed(A.structure.attributes, "matrix");
  return A;
}

// Takes the matrix by value, so the caller's copy keeps its pointers, which must not be used
// again.
template <typename T>
void NorvCleanup(NorvMatrix<T> A) {
  if (!A.structure.attributes.allocatedByLibrary) {
    Stop(
        "Attempting to call NorvCleanup on a matrix that was not allocated by the Norv library.\n");
  }
  // One call is enough, because the conversions place values and row indices in the same block,
  // behind the column pointers.
  std::free(A.structure.columnPointers);
}

// Hermitian is the one kind that changes. The opposite mapping returns its argument as it is, so a
// Hermitian matrix comes back from a round trip as symmetric.
NorvMatrixKind _NorvFromKindComplex(NorvMatrixKind kind) {
  if (kind == NorvHermitian) return NorvSymmetric;
  return kind;
}

NorvMatrixKind _NorvToKindComplex(NorvMatrixKind kind) { return kind; }

NorvAttributes_t _NorvFromAttributeComplex(NorvComplexAttributes_t attributes) {
  return SharedAttributes<NorvAttributes_t>(attributes);
}

NorvComplexAttributes_t _NorvToAttributeComplex(NorvAttributes_t attributes) {
  return SharedAttributes<NorvComplexAttributes_t>(attributes);
}

NorvMatrixStructure _NorvFromStructureComplex(NorvMatrixStructureComplex structure) {
  return SharedStructure<NorvAttributes_t>(structure);
}

NorvMatrixStructureComplex _NorvToStructureComplex(NorvMatrixStructure structure) {
  return SharedStructure<NorvComplexAttributes_t>(structure);
}

// NorvGetConjugateTranspose accepts complex matrices alone and so has a list of its own below.
#define NORV_INSTANTIATE(T, Suffix)                       \
  template NorvMatrix<T> NorvGetTranspose(NorvMatrix<T>); \
  template void NorvCleanup(NorvMatrix<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

#define NORV_INSTANTIATE_COMPLEX(T, Suffix) \
  template NorvMatrix<T> NorvGetConjugateTranspose(NorvMatrix<T>);
NORV_FOR_EACH_COMPLEX_ELEMENT(NORV_INSTANTIATE_COMPLEX)
