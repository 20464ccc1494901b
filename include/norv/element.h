// The four element types. Every type and function template of the interface takes one of them as T,
// and every type template has four aliases, such as NorvMatrix_Double for NorvMatrix<double>.
#pragma once

#include <complex>
#include <type_traits>

#define NORV_API __attribute__((visibility("default")))

// Expands X(type, suffix) once per element type.
#define NORV_FOR_EACH_REAL_ELEMENT(X) X(double, Double) X(float, Float)
#define NORV_FOR_EACH_COMPLEX_ELEMENT(X) \
  X(std::complex<double>, Complex_Double) X(std::complex<float>, Complex_Float)
#define NORV_FOR_EACH_ELEMENT(X) \
  NORV_FOR_EACH_REAL_ELEMENT(X)  \
  NORV_FOR_EACH_COMPLEX_ELEMENT(X)

#define NORV_SUFFIXED_ALIASES(Template)                             \
  using Template##_Double = Template<double>;                       \
  using Template##_Float = Template<float>;                         \
  using Template##_Complex_Double = Template<std::complex<double>>; \
  using Template##_Complex_Float = Template<std::complex<float>>

// Enclose declarations with C names. Their records are C++ aggregates, which clang remarks upon.
#ifdef __clang__
#define NORV_BEGIN_C_NAMES         \
  _Pragma("clang diagnostic push") \
      _Pragma("clang diagnostic ignored \"-Wreturn-type-c-linkage\"") extern "C" {
#define NORV_END_C_NAMES \
  }                      \
  _Pragma("clang diagnostic pop")
#else
#define NORV_BEGIN_C_NAMES extern "C" {
#define NORV_END_C_NAMES }
#endif

template <typename T>
inline constexpr bool NorvIsComplex = false;
template <typename R>
inline constexpr bool NorvIsComplex<std::complex<R>> = true;

/// The real type of T's precision: float or double.
template <typename T>
using NorvReal = decltype(std::abs(T{}));

/// A scalar argument. It takes no part in deducing T, so a literal such as 2 serves for any T.
template <typename T>
using NorvScalar = std::type_identity_t<T>;
