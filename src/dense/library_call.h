// What the wrappers of BLAS and LAPACK routines share.
#pragma once

#include "dense/element.h"
#include "dense/matrix_view.h"

#include <algorithm>

namespace norv::dense {

// The s, d, c or z routine, whichever takes elements of type T.
template <Element T>
constexpr auto Pick(auto s, auto d, auto c, auto z) {
  if constexpr (std::same_as<T, float>) {
    return s;
  } else if constexpr (std::same_as<T, double>) {
    return d;
  } else if constexpr (std::same_as<T, std::complex<float>>) {
    return c;
  } else {
    return z;
  }
}

// CBLAS takes real scalars by value and complex ones by address.
template <Element T>
auto CblasScalar(const T& x) {
  if constexpr (kIsComplex<T>) {
    return &x;
  } else {
    return x;
  }
}

// The libraries refuse a leading dimension of 0, even for an empty matrix.
template <typename T>
int LeadingDimension(MatrixView<T> a) {
  return int(std::max<int64_t>(a.stride(), 1));
}

}  // namespace norv::dense
