// What an algorithm needs to be written once for real and complex elements.
#pragma once

#include <cblas.h>
#include <norv/element.h>

#include <cmath>
#include <complex>
#include <concepts>

namespace norv {

template <typename T>
concept Element = std::same_as<T, double> || std::same_as<T, float> ||
    std::same_as<T, std::complex<double>> || std::same_as<T, std::complex<float>>;

template <Element T>
using Real = NorvReal<T>;

// A scalar argument that takes no part in deducing T.
template <Element T>
using Scalar = NorvScalar<T>;

template <Element T>
inline constexpr bool kIsComplex = NorvIsComplex<T>;

template <Element T>
inline constexpr bool kIsDoublePrecision = std::same_as<Real<T>, double>;

template <Element T>
inline constexpr CBLAS_TRANSPOSE kAdjoint = kIsComplex<T> ? CblasConjTrans : CblasTrans;

// Unlike std::conj, keeps a real number real.
template <Element T>
T Conj(T x) {
  if constexpr (kIsComplex<T>) return std::conj(x);
  return x;
}

template <Element T>
T ConjIf(bool conjugate, T x) {
  return conjugate ? Conj(x) : x;
}

}  // namespace norv
