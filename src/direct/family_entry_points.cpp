// The C names of each family's factorizations. The factorization type already says which family
// is meant, so all of them lead to the same three functions.

#include "direct/factor.h"
#include "direct/family.h"

#include <norv/unchecked/families.h>

using namespace norv;

// Refactors in the handle's own storage, with the family taken from the type in its analysis.
// Nothing is checked here: the handle must already hold storage, and the caller supplies the
// workspace.
#define NORV_DEFINE_REFACTOR(T, Name)                                                         \
  void _NorvRefactor##Name(const NorvMatrix<T>* matrix, NorvOpaqueFactorization<T>* factored, \
                           const NorvNumericFactorOptions* options, void* workspace) {        \
    OperationsOf(*factored).refactor(*matrix, *factored, *options, workspace);                \
  }

// Defines three functions per name. The two that make a factorization write it to *result and
// return that same pointer. The assignment replaces the old handle without dropping its
// references, so a live one must be destroyed first. Matrix and options go unchecked, and a NULL
// factorStorage makes the family allocate the block.
#define NORV_DEFINE_FAMILY(T, Name)                                                                \
  NorvOpaqueFactorization<T>* _NorvFactor##Name(                                                   \
      NorvOpaqueFactorization<T>* result, NorvFactorizationType type, const NorvMatrix<T>* matrix, \
      const NorvSymbolicFactorOptions* symbolicOptions, const NorvNumericFactorOptions* options) { \
    return &(*result = NumericOperationsFor<T>(type).factorOneShot(type, *matrix,                  \
                                                                   *symbolicOptions, *options));   \
  }                                                                                                \
  NorvOpaqueFactorization<T>* _NorvNumericFactor##Name(                                            \
      NorvOpaqueFactorization<T>* result, const NorvOpaqueSymbolicFactorization* symbolic,         \
      const NorvMatrix<T>* matrix, const NorvNumericFactorOptions* options, void* factorStorage,   \
      void* workspace) {                                                                           \
    return &(*result = FactorNumerically(*symbolic, *matrix, *options, factorStorage, workspace)); \
  }                                                                                                \
  NORV_DEFINE_REFACTOR(T, Name)

// The name is pasted together here and again in the inner macro: a suffix X gives Symmetric_X, and
// from it _NorvFactorSymmetric_X, _NorvNumericFactorSymmetric_X and _NorvRefactorSymmetric_X.
#define NORV_DEFINE_SYMMETRIC(T, Suffix) NORV_DEFINE_FAMILY(T, Symmetric_##Suffix)
#define NORV_DEFINE_HERMITIAN(T, Suffix) NORV_DEFINE_FAMILY(T, Hermitian_##Suffix)
#define NORV_DEFINE_QR(T, Suffix) NORV_DEFINE_FAMILY(T, QR_##Suffix)
// LU has its own macro because its two factoring functions return the handle by value instead of
// through a result pointer. The refactoring function has the same form as in the other families.
// Changing either form changes the signature that callers are built against.
#define NORV_DEFINE_LU(T, Suffix)                                                                  \
  NorvOpaqueFactorization<T> _NorvFactorLU_##Suffix(                                               \
      NorvFactorizationType type, const NorvMatrix<T>* matrix,                                     \
      const NorvSymbolicFactorOptions* symbolicOptions, const NorvNumericFactorOptions* options) { \
    return NumericOperationsFor<T>(type).factorOneShot(type, *matrix, *symbolicOptions, *options); \
  }                                                                                                \
  NorvOpaqueFactorization<T> _NorvNumericFactorLU_##Suffix(                                        \
      const NorvOpaqueSymbolicFactorization* symbolic, const NorvMatrix<T>* matrix,                \
      const NorvNumericFactorOptions* options, void* factorStorage, void* workspace) {             \
    return FactorNumerically(*symbolic, *matrix, *options, factorStorage, workspace);              \
  }                                                                                                \
  NORV_DEFINE_REFACTOR(T, LU_##Suffix)

// Real elements get the Symmetric names and complex ones the Hermitian names, in line with the
// kind that CheckMatrix demands of each. QR and LU exist for every element type.
NORV_FOR_EACH_REAL_ELEMENT(NORV_DEFINE_SYMMETRIC)
NORV_FOR_EACH_COMPLEX_ELEMENT(NORV_DEFINE_HERMITIAN)
NORV_FOR_EACH_ELEMENT(NORV_DEFINE_QR)
NORV_FOR_EACH_ELEMENT(NORV_DEFINE_LU)
