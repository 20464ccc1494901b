/*
 * Runs the vector operations through two loops: Sum adds up a term for each pair of elements, and
 * Assign overwrites the second vector, while the public functions supply the arithmetic as
 * lambdas. Both work on raw pointers when the vectors are contiguous and on the views otherwise.
 * Norms pass through NormFromSquares, which reads the vector again only if its sum of squares is
 * out of range.
 */
#include "iterative/vector_kernels.h"

#include "platform/instruction_set.h"

#include <limits>

namespace norv {
namespace {

// The textbook product. The standard one tests for infinities, which keeps a loop from vectorising.
template <Element T>
T Times(T a, T b) {
  if constexpr (kIsComplex<T>) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
  } else {
    return a * b;
  }
}

template <Element T>
Real<T> SquaredModulus(T x) {
  // The imaginary parts cancel, so this costs no square root: 3 + 4i gives 9 + 16 = 25.
  return std::real(Times(Conj(x), x));
}

// The sum of term(x[i], y[i]), which may also write to y[i]. Interleaved partial sums leave the
// additions independent of each other, and so free to fill vector registers.
template <Element T, typename Term>
auto Sum(VectorView<T> x, VectorView<T> y, Term term) {
  assert(x.size() == y.size());
  using Result = decltype(term(x[0], y[0]));
  const auto sum = [term, n = x.size()](auto xs, auto ys) {
    // The lanes fill 128 bytes, so doubles get 16. With n = 40, two rounds cover elements 0 to 31,
    // and the loop after them adds the last 8 straight to the total.
    constexpr int kLanes = 128 / sizeof(T);
    Result lanes[kLanes] = {};
    int64_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
#pragma omp simd
      for (int lane = 0; lane < kLanes; ++lane) lanes[lane] += term(xs[i + lane], ys[i + lane]);
    }
    Result total = 0;
    for (; i < n; ++i) total += term(xs[i], ys[i]);
    for (const Result lane : lanes) total += lane;
    return total;
  };
  // Strided views keep their own indexing. Only a step of 1 in both lets plain pointers stand in
  // for them.
  if (x.step() != 1 || y.step() != 1) return sum(x, y);
  return platform::WithWidestVectors([&](auto) { return sum(x.data(), y.data()); });
}

// y[i] = value(x[i], y[i]).
template <Element T, typename Value>
void Assign(VectorView<T> x, VectorView<T> y, Value value) {
  assert(x.size() == y.size());
  const auto assign = [n = x.size()](auto xs, auto ys, Value valueOf) {
    for (int i = 0; i < n; ++i) ys[i] = valueOf(xs[i], ys[i]);
  };
  if (x.step() != 1 || y.step() != 1) return assign(x, y, value);
  platform::WithWidestVectors([&](auto) { assign(x.data(), y.data(), value); });
}

// The norm of x, given its plain sum of squares. Where that has left the safe range, the sum is
// formed again relative to the largest element.
template <Element T>
Real<T> NormFromSquares(Real<T> squares, VectorView<T> x) {
  using Limits = std::numeric_limits<Real<T>>;
  // A NaN fails both comparisons and comes out of the square root as NaN. An empty vector gives 0
  // < 0, which is false, and so a norm of 0.
  const bool unsafe = squares < x.size() * Limits::min() || squares > Limits::max();
  if (!unsafe) return std::sqrt(squares);
  Real<T> largest = 0;
  for (int i = 0; i < x.size(); ++i) largest = std::max(largest, std::abs(x[i]));
  if (largest == 0 || std::isinf(largest)) return largest;
  // The quotients have modulus at most 1, so their squares cannot overflow. For doubles 3e200 and
  // 4e200 the plain sum is infinite, but here it is 0.5625 + 1 = 1.5625, and 4e200 * 1.25 = 5e200.
  return largest * std::sqrt(Sum(x, x, [=](T xi, T) { return SquaredModulus(xi / largest); }));
}

}  // namespace

template <Element T>
T Dot(VectorView<T> x, VectorView<T> y) {
  return Sum(x, y, [](T xi, T yi) { return Times(Conj(xi), yi); });
}

template <Element T>
Real<T> Norm(VectorView<T> x) {
  return NormFromSquares(Sum(x, x, [](T xi, T) { return SquaredModulus(xi); }), x);
}

template <Element T>
void Axpy(Scalar<T> alpha, VectorView<T> x, VectorView<T> y) {
  Assign(x, y, [=](T xi, T yi) { return yi + Times(alpha, xi); });
}

template <Element T>
Real<T> AxpyAndNorm(Scalar<T> alpha, VectorView<T> x, VectorView<T> y) {
  // Taking yi by reference stores the update while its square is summed, in one pass.
  // NormFromSquares then sees the new y if it has to rescale.
  const auto update = [=](T xi, T& yi) { return SquaredModulus(yi += Times(alpha, xi)); };
  return NormFromSquares(Sum(x, y, update), y);
}

template <Element T>
void Xpby(VectorView<T> x, Scalar<T> beta, VectorView<T> y) {
  // Multiplying by zero would keep a NaN or an infinity from the old y. Taking y's element by
  // reference leaves it unread, which Copy relies on.
  if (beta == T(0)) return Assign(x, y, [](T xi, const T&) { return xi; });
  Assign(x, y, [=](T xi, T yi) { return xi + Times(beta, yi); });
}

template <Element T>
void Scale(Scalar<T> alpha, VectorView<T> x) {
  Assign(x, x, [=](T xi, T) { return Times(alpha, xi); });
}

template <Element T>
void Normalise(VectorView<T> x, Real<T> norm, VectorView<T> y) {
  if (norm == 0) return SetToZero(y);
  // Division stays finite where multiplying by 1 / norm might not, since the reciprocal of a tiny
  // subnormal norm overflows.
  Assign(x, y, [=](T xi, const T&) { return xi / norm; });
}

#define NORV_INSTANTIATE(T, Suffix)                              \
  template T Dot(VectorView<T>, VectorView<T>);                  \
  template Real<T> Norm(VectorView<T>);                          \
  template void Axpy(T, VectorView<T>, VectorView<T>);           \
  template Real<T> AxpyAndNorm(T, VectorView<T>, VectorView<T>); \
  template void Xpby(VectorView<T>, T, VectorView<T>);           \
  template void Scale(T, VectorView<T>);                         \
  template void Normalise(VectorView<T>, Real<T>, VectorView<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
