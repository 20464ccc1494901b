// A vector register of real numbers, for code that runs under WithWidestVectors. The compiler's
// vector extension supplies the arithmetic; this file adds what it lacks, loads and stores of only
// some lanes, which touch no memory outside those lanes.
#pragma once

#include <cstring>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace norv::platform {

template <typename R, int kBytes>
struct VectorRegister {
  typedef R Type __attribute__((vector_size(kBytes)));
};

template <typename R, int kBytes>
using Vector = typename VectorRegister<R, kBytes>::Type;

// Loads lanes 0 to end - 1, and clears the others.
template <typename V, typename R>
void LoadLanes(V& v, const R* from, int end) {
  if (end * sizeof(R) == sizeof v) {
    std::memcpy(&v, from, sizeof v);
  } else {
    V some = {};
    for (int i = 0; i < end; ++i) some[i] = from[i];
    v = some;
  }
}

// Stores lanes first to end - 1, where a store of the whole register would put them.
template <typename V, typename R>
void StoreLanes(const V& v, R* to, int first, int end) {
  const V copy = v;
  for (int i = first; i < end; ++i) to[i] = copy[i];
}

#ifdef __x86_64__

inline unsigned LaneBits(int first, int end) { return (1U << end) - (1U << first); }

[[gnu::target("avx512f")]] inline void LoadLanes(Vector<double, 64>& v, const double* from,
                                                 int end) {
  v = _mm512_maskz_loadu_pd(__mmask8(LaneBits(0, end)), from);
}
[[gnu::target("avx512f")]] inline void LoadLanes(Vector<float, 64>& v, const float* from, int end) {
  v = _mm512_maskz_loadu_ps(__mmask16(LaneBits(0, end)), from);
}
[[gnu::target("avx512f")]] inline void StoreLanes(const Vector<double, 64>& v, double* to,
                                                  int first, int end) {
  _mm512_mask_storeu_pd(to, __mmask8(LaneBits(first, end)), v);
}
[[gnu::target("avx512f")]] inline void StoreLanes(const Vector<float, 64>& v, float* to, int first,
                                                  int end) {
  _mm512_mask_storeu_ps(to, __mmask16(LaneBits(first, end)), v);
}

// AVX2 has masked stores too, but on many processors they are slower than a loop.
[[gnu::target("avx2")]] inline void LoadLanes(Vector<double, 32>& v, const double* from, int end) {
  v = _mm256_maskload_pd(from, __m256i(Vector<long, 32>{0, 1, 2, 3} < end));
}
[[gnu::target("avx2")]] inline void LoadLanes(Vector<float, 32>& v, const float* from, int end) {
  v = _mm256_maskload_ps(from, __m256i(Vector<int, 32>{0, 1, 2, 3, 4, 5, 6, 7} < end));
}

#endif

}  // namespace norv::platform
