// As many consecutive elements as fill a vector register. Complex elements lie in it as they do in
// memory, (re, im, re, im, ...), and are multiplied by the plain formula.
#pragma once

#include "dense/element.h"
#include "platform/vector_register.h"

#include <cstring>
#include <utility>

namespace norv::dense {

template <Element T, int kBytes>
struct Lanes {
  using R = Real<T>;
  static constexpr int kCount = kBytes / sizeof(T);
  static constexpr int kParts = sizeof(T) / sizeof(R);

  platform::Vector<R, kBytes> v;

  static Lanes Load(const T* from) {
    Lanes result;
    std::memcpy(&result.v, static_cast<const void*>(from), kBytes);
    return result;
  }

  // The first `end` elements, then zeros.
  static Lanes Load(const T* from, int end) {
    Lanes result;
    platform::LoadLanes(result.v, reinterpret_cast<const R*>(from), end * kParts);
    return result;
  }

  void store(T* to) const { std::memcpy(static_cast<void*>(to), &v, kBytes); }

  // Elements first to end - 1 only.
  void store(T* to, int first, int end) const {
    if (first == 0 && end == kCount) return store(to);
    platform::StoreLanes(v, reinterpret_cast<R*>(to), first * kParts, end * kParts);
  }

  // Every element times i. Complex elements only.
  Lanes timesI() const {
    return [&]<int... k>(std::integer_sequence<int, k...>) {
      return Lanes{decltype(v){v[k ^ 1]...} * decltype(v){R(k % 2 ? 1 : -1)...}};
    }
    (std::make_integer_sequence<int, kCount * kParts>{});
  }

  // The sum of the elements.
  T sum() const {
    if constexpr (kBytes > 16) {
      Lanes<T, kBytes / 2> halves[2];
      std::memcpy(halves, &v, kBytes);
      return (halves[0] + halves[1]).sum();
    } else {
      T elements[kCount];
      store(elements);
      for (int k = 1; k < kCount; ++k) elements[0] += elements[k];
      return elements[0];
    }
  }

  friend Lanes operator+(const Lanes& a, const Lanes& b) { return {a.v + b.v}; }
  friend Lanes operator-(const Lanes& a, const Lanes& b) { return {a.v - b.v}; }

  friend Lanes operator*(const Lanes& a, T factor) {
    if constexpr (kIsComplex<T>) {
      return {a.v * factor.real() + a.timesI().v * factor.imag()};
    } else {
      return {a.v * factor};
    }
  }

  // Element by element.
  friend Lanes operator*(const Lanes& a, const Lanes& b) {
    if constexpr (kIsComplex<T>) {
      return [&]<int... k>(std::integer_sequence<int, k...>) {
        return Lanes{a.v * decltype(v){b.v[k & ~1]...} + a.timesI().v * decltype(v){b.v[k | 1]...}};
      }
      (std::make_integer_sequence<int, kCount * kParts>{});
    } else {
      return {a.v * b.v};
    }
  }
};

}  // namespace norv::dense
