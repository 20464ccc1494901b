#include "dense/householder.h"

#include "dense/library_call.h"
#include "dense/summation.h"
#include "platform/blas_threads.h"

#include <limits>
#include <string_view>

#define NORV_DECLARE_LARFG(prefix, T) \
  void prefix##larfg_(const int* n, T* alpha, T* x, const int* step, T* tau);
extern "C" {
NORV_DECLARE_LARFG(s, float)
NORV_DECLARE_LARFG(d, double)
NORV_DECLARE_LARFG(c, std::complex<float>)
NORV_DECLARE_LARFG(z, std::complex<double>)
int ilaenv_(const int* question, const char* routine, const char* options, const int* n1,
            const int* n2, const int* n3, const int* n4, size_t, size_t);
}

namespace norv::dense {
namespace {

template <Element T>
T LibraryLarfg(VectorView<T> x) {
  const platform::SerialBlasScope serial;
  const int n = x.size();
  const int step = int(x.step());
  T tau = 0;
  Pick<T>(slarfg_, dlarfg_, clarfg_, zlarfg_)(&n, &x[0], &x[n > 1], &step, &tau);
  return tau;
}

template <Element T>
Real<T> SumOfSquares(VectorView<T> x) {
  Real<T> sum = 0;
  ForEachRun(0, x.size(), [&](int first, int end) {
    Real<T> run = 0;
    for (int i = first; i < end; ++i) run += std::norm(x[i]);
    sum += run;
  });
  return sum;
}

// Whether a sum of squares has lost nothing to underflow, and can be added to another.
template <typename R>
bool IsWellScaled(R squares) {
  using Limits = std::numeric_limits<R>;
  return squares > Limits::min() / (Limits::epsilon() * Limits::epsilon()) &&
         squares < Limits::max() / 16;
}

int BlockSize(std::string_view routine, std::string_view options, int reflectors) {
  const int question = 1;
  const int large = 10000;
  const int unused = -1;
  return ilaenv_(&question, routine.data(), options.data(), &large, &large, &reflectors, &unused,
                 routine.size(), options.size());
}

}  // namespace

// Most reflectors of a sparse matrix are short, and LAPACK's care for scaling would then be most of
// their cost. So it is called only when the plain formulas are not safe.
template <Element T>
T Larfg(VectorView<T> x) {
  const T alpha = x[0];
  if (x.size() == 1 && std::imag(alpha) == 0) return 0;
  const Real<T> tail = SumOfSquares(x.segment(1, x.size() - 1));
  const Real<T> squares = tail + std::norm(alpha);
  if (!IsWellScaled(tail) || !IsWellScaled(squares)) return LibraryLarfg(x);

  const Real<T> beta = -std::copysign(std::sqrt(squares), std::real(alpha));
  const T scale = T(1) / (alpha - beta);
  for (int i = 1; i < x.size(); ++i) x[i] *= scale;
  x[0] = beta;
  return (beta - alpha) / beta;
}

int FactorLQBlockSize() { return BlockSize("DGELQF", "", -1); }
int ApplyLQBlockSize() { return BlockSize("DORMLQ", "LN", 8); }

#define NORV_INSTANTIATE(T, Suffix) template T Larfg(VectorView<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv::dense
