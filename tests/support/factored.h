// A factorization that cleans up after itself, and can be asked how well it solves.
#pragma once

#include "support/callbacks.h"
#include "support/operands.h"
#include "support/reference.h"

#include <norv/norv.h>

namespace norv::test {

// A new reference to a factorization or a subfactor, which needs its own NorvCleanup.
template <template <typename> typename Handle, typename T>
Handle<T> NewView(Handle<T> handle, View view) {
  if constexpr (NorvIsComplex<T>) {
    if (view == View::kAdjoint) return NorvGetConjugateTranspose(handle);
  }
  return view == View::kPlain ? NorvRetain(handle) : NorvGetTranspose(handle);
}

template <typename T>
struct Factored : NorvOpaqueFactorization<T> {
  explicit Factored(const NorvOpaqueFactorization<T>& handle)
      : NorvOpaqueFactorization<T>(handle) {}
  Factored(const Factored&) = delete;
  ~Factored() { NorvCleanup<T>(*this); }

  Factored viewed(View view) const {
    return Factored(NewView<NorvOpaqueFactorization, T>(*this, view));
  }

  // In a workspace of exactly the stated size.
  Dense solve(const Dense& b, int unknowns, Layout layout = Layout::kPacked) const {
    Panel<T> B(b, layout);
    Panel<T> X(unknowns, b.columns(), layout);
    Buffer workspace(this->solveWorkspaceBase + this->solveWorkspacePerRightHandSide * b.columns());
    NorvSolve<T>(*this, B.matrix(), X.matrix(), workspace.data());
    return X.value();
  }

  // The backward error of a solve with random right-hand sides, in units of the precision.
  double errorOn(const Triplets& a, Random& random) const {
    const Dense b = RandomDense<T>(a.rows, random.integer(1, 3), random);
    return BackwardError(a, solve(b, a.columns, kLayouts[random.integer(0, 2)]), b) / kEpsilon<T>;
  }
};

// With the pivots in their natural order.
template <typename T>
Factored<T> FactorInOrder(NorvFactorizationType type, const Triplets& a, const Watch& watch,
                          NorvNumericFactorOptions numeric = DefaultNumericFactorOptions<T>,
                          int blockSize = 1) {
  NorvSymbolicFactorOptions options = watch.options();
  options.orderMethod = NorvOrderMethodUser;
  return Factored<T>(NorvFactor(type, Sparse<T>(a, {}, blockSize).matrix(), options, numeric));
}

}  // namespace norv::test
