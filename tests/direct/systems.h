// One kind of problem that every family of factorizations takes.
#pragma once

#include "symmetric/problems.h"

#include <norv/norv.h>

namespace norv::test {

inline constexpr NorvFactorizationType kOneOfEachFamily[] = {
    NorvFactorizationLLT, NorvFactorizationLDLTAuto, NorvFactorizationHouseholderQR,
    NorvFactorizationLUAuto};

// A definite grid, stored the way the type wants it.
template <typename T>
struct System {
  System(NorvFactorizationType type, int side, uint64_t seed = 1)
      : random(seed),
        a(RandomHermitian<T>(CubicGrid(side), Spectrum::kDefinite, random)),
        stored(type <= NorvFactorizationLDLTTPP ? StoreTriangle<T>(a) : Sparse<T>(a)) {}

  bool isSolvedBy(const NorvOpaqueFactorization<T>& factored) const {
    return SolveError(factored, a) <= 20 * kEpsilon<T>;
  }

  // The same pattern.
  Sparse<T> zeros() const {
    Sparse<T> result = stored;
    std::ranges::fill(result.values, T(0));
    return result;
  }

  Random random;
  Triplets a;
  Sparse<T> stored;
};

}  // namespace norv::test
