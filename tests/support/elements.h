// Typed tests over the four element types, and seeded random values of them.
#pragma once

#include <gtest/gtest.h>
#include <norv/element.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace norv::test {

using Elements = testing::Types<double, float, std::complex<double>, std::complex<float>>;

// Declares a suite for TYPED_TEST.
#define NORV_TYPED_SUITE(Name)          \
  template <typename T>                 \
  class Name : public testing::Test {}; \
  TYPED_TEST_SUITE(Name, ::norv::test::Elements)

// Results of every element type are judged in this one.
using Number = std::complex<double>;

template <typename T>
inline constexpr double kEpsilon = std::numeric_limits<NorvReal<T>>::epsilon();

// Rounds to T; a real T takes the real part.
template <typename T>
T Narrow(Number x) {
  if constexpr (NorvIsComplex<T>) {
    return T(x);
  } else {
    return T(x.real());
  }
}

using Indices = std::vector<int32_t>;

// From `begin` up to, but without, `end`.
inline Indices Range(int begin, int end) {
  Indices result(end - begin);
  std::iota(result.begin(), result.end(), begin);
  return result;
}

inline Indices Range(int end) { return Range(0, end); }

class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}

  // Both ends included.
  int integer(int low, int high) { return low + int(engine_() % uint64_t(high - low + 1)); }
  double real(double low, double high) {
    return low + (high - low) * double(engine_() >> 11) * 0x1p-53;
  }
  bool chance(double probability) { return real(0, 1) < probability; }

  // Each part between -1 and 1.
  template <typename T>
  T element() {
    return Narrow<T>(Number{real(-1, 1), real(-1, 1)});
  }

  Indices permutation(int n) {
    Indices result = Range(n);
    std::shuffle(result.begin(), result.end(), engine_);
    return result;
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace norv::test
