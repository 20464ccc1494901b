// Creating, retaining, transposing and cleaning up views. Each holds one reference to its source.

#include "direct/lifetime.h"

#include "core/attributes.h"
#include "core/handle.h"
#include "qr/apply_q.h"
#include "subfactor/piece.h"

#include <norv/unchecked/subfactor.h>

#include <algorithm>

namespace norv {
namespace {

// The triangle bit is cleared for the two R pieces alone. A lower factor thus gets lower and
// triangular, R gets upper and triangular, and Q or a permutation gets the ordinary kind with the
// bit still set.
template <Element T>
NorvAttributesFor<T> AttributesOf(NorvSubfactorType piece) {
  const bool isR = piece == NorvSubfactorRFactor || piece == NorvSubfactorRPermuted;
  const bool isTriangular = isR || piece == NorvSubfactorLowerFactor;
  return {.lowerTriangle = !isR, .kind = isTriangular ? NorvKindTriangular : NorvOrdinary};
}

// Room for two operands: one to work on, and a panel of it. The product with Q also has a stack.
template <Element T>
void GetWorkspaceRequired(NorvSubfactorType piece, const NorvOpaqueFactorization<T>& factored,
                          uint64_t& base, uint64_t& perRightHandSide) {
  const NorvOpaqueSymbolicFactorization& symbolic = factored.symbolicFactorization;
  const Shape shape = StoredShape(symbolic);
  // Taking the larger dimension lets the operand hold either side of a rectangular factor. The
  // sizes therefore also serve a transposed view, which ViewOf copies without computing them
  // again.
  const int rows = std::max(shape.rows, shape.columns);
  SolveWorkspace forQ = {};
  if (IsHouseholderQ(piece, symbolic))
    forQ = QueryApplyQWorkspace<T>(rows, RecordOf<QRSymbolicRecord>(symbolic));
  // Unless the piece is the Q of QR, forQ stays zero. With 100 rows of double, base is then 0 and
  // each right-hand side needs 2 * 8 * 100 = 1600 bytes.
  base = forQ.base;
  perRightHandSide = forQ.perRightHandSide + 2 * sizeof(T) * rows;
}

// The incomplete status marks the failure: ViewOf and NorvRetain test it before they touch a
// reference count, so a failed view can be passed along.
template <Element T>
NorvOpaqueSubfactor<T> FailedView() {
  return {.sourceFactorization = EmptyFactorization<T>(NorvStatusIncomplete)};
}

// A further reference under other attributes. A failed view has nothing to refer to.
template <Element T>
NorvOpaqueSubfactor<T> ViewOf(NorvOpaqueSubfactor<T> view, NorvAttributesFor<T> attributes) {
  if (!IsComplete(view.sourceFactorization)) return view;
  // The caller's view keeps its own reference, so the old and the new view each need a
  // NorvCleanup, in either order.
  RetainFactorization(view.sourceFactorization);
  view.attributes = attributes;
  return view;
}

}  // namespace
}  // namespace norv

using namespace norv;

template <typename T>
NorvOpaqueSubfactor<T> NorvCreateSubfactor(NorvSubfactorType subfactorType,
                                           NorvOpaqueFactorization<T> Factored) {
  if (!IsComplete(Factored)) Stop("Bad factor.\n");
  const NorvOpaqueSymbolicFactorization& symbolic = Factored.symbolicFactorization;
  if (!CheckHasPiece(subfactorType, symbolic.factorizationType, ErrorsOf(symbolic)))
    return FailedView<T>();

  // The reference is taken after both checks, so a refused piece leaves the count of the
  // factorization as it was.
  RetainFactorization(Factored);
  NorvOpaqueSubfactor<T> view = {AttributesOf<T>(subfactorType), subfactorType, Factored};
  // Fills the two size fields through references; they are zero until this call.
  GetWorkspaceRequired(subfactorType, Factored, view.workspaceBase, view.workspacePerRightHandSide);
  return view;
}

template <typename T>
NorvOpaqueSubfactor<T> NorvRetain(NorvOpaqueSubfactor<T> Subfactor) {
  const NorvOpaqueFactorization<T>& source = Subfactor.sourceFactorization;
  if (!IsComplete(source)) {
    ErrorsOf(source.symbolicFactorization).report("Can only retain valid objects.\n");
    return FailedView<T>();
  }
  // The same view is returned, attributes and sizes included, but it now stands for one more
  // reference and needs one more NorvCleanup.
  RetainFactorization(source);
  return Subfactor;
}

template <typename T>
void NorvCleanup(NorvOpaqueSubfactor<T> Subfactor) {
  // A negative status means that there is no reference to drop, and the source is left untouched.
  if (Subfactor.sourceFactorization.statusCode >= 0)
    DestroyFactorization(Subfactor.sourceFactorization);
}

template <typename T>
NorvOpaqueSubfactor<T> NorvGetTranspose(NorvOpaqueSubfactor<T> Subfactor) {
  return ViewOf(Subfactor, Transposed(Subfactor.attributes, "factor"));
}

template <typename R>
NorvOpaqueSubfactor<std::complex<R>> NorvGetConjugateTranspose(
    NorvOpaqueSubfactor<std::complex<R>> Subfactor) {
  return ViewOf(Subfactor, ConjugateTransposed(Subfactor.attributes, "factor"));
}

// The templates are defined in this file alone, so callers link only against the element types
// listed here. The workspace function writes through both pointers unconditionally, and neither
// may be null.
#define NORV_INSTANTIATE_PUBLIC(T, Suffix)                                                     \
  template NorvOpaqueSubfactor<T> NorvCreateSubfactor(NorvSubfactorType,                       \
                                                      NorvOpaqueFactorization<T>);             \
  template NorvOpaqueSubfactor<T> NorvRetain(NorvOpaqueSubfactor<T>);                          \
  template void NorvCleanup(NorvOpaqueSubfactor<T>);                                           \
  template NorvOpaqueSubfactor<T> NorvGetTranspose(NorvOpaqueSubfactor<T>);                    \
  void _NorvGetWorkspaceRequired_##Suffix(NorvSubfactorType subfactorType,                     \
                                          NorvOpaqueFactorization<T> factored, uint64_t* base, \
                                          uint64_t* perRightHandSide) {                        \
    GetWorkspaceRequired(subfactorType, factored, *base, *perRightHandSide);                   \
  }
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE_PUBLIC)

#define NORV_INSTANTIATE_COMPLEX(T, Suffix) \
  template NorvOpaqueSubfactor<T> NorvGetConjugateTranspose(NorvOpaqueSubfactor<T>);
NORV_FOR_EACH_COMPLEX_ELEMENT(NORV_INSTANTIATE_COMPLEX)
