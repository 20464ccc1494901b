#include "qr/reflector_loops.h"

#include "dense/lanes.h"
#include "dense/summation.h"
#include "platform/instruction_set.h"

#include <algorithm>
#include "dense/unrolling.h"

namespace norv {
namespace {

// C = C (I - tau s^H s), where s[0] stands for 1, for a C whose columns fill kHeight registers.
template <typename L, int kHeight, Element T>
void ReflectStrip(VectorView<const T> s, T tau, MatrixView<T> c) {
  const auto lanes = [&](int h) { return h < kHeight - 1 ? L::kCount : c.rows() - h * L::kCount; };
  const auto load = [&](int h, int i) {
    return h < kHeight - 1 ? L::Load(&c(h * L::kCount, i))
                           : L::Load(&c(h * L::kCount, i), lanes(h));
  };
  const auto store = [&](L value, int h, int i) { value.store(&c(h * L::kCount, i), 0, lanes(h)); };

  L w[kHeight];
  dense::Unrolled<kHeight>([&](int h) { w[h] = load(h, 0); });
  dense::ForEachRun(1, s.size(), [&](int first, int end) {
    L run[kHeight] = {};
    for (int i = first; i < end; ++i) {
      const T factor = Conj(s[i]);
      dense::Unrolled<kHeight>([&](int h) { run[h] = run[h] + load(h, i) * factor; });
    }
    dense::Unrolled<kHeight>([&](int h) { w[h] = w[h] + run[h]; });
  });
  dense::Unrolled<kHeight>([&](int h) {
    w[h] = w[h] * tau;
    store(load(h, 0) - w[h], h, 0);
  });
  for (int i = 1; i < s.size(); ++i) {
    const T factor = s[i];
    dense::Unrolled<kHeight>([&](int h) { store(load(h, i) - w[h] * factor, h, i); });
  }
}

// The same for any C: in strips of kHeight registers, and then in lower ones.
template <typename L, int kHeight, Element T>
void ApplyReflectorFromRight(VectorView<const T> s, T tau, MatrixView<T> c) {
  while (c.rows() > (kHeight - 1) * L::kCount) {
    const auto [strip, rest] = c.splitRows(std::min(c.rows(), kHeight * L::kCount));
    ReflectStrip<L, kHeight>(s, tau, strip);
    c = rest;
  }
  if constexpr (kHeight > 1) ApplyReflectorFromRight<L, kHeight - 1>(s, tau, c);
}

template <typename L, Element T>
void ApplyOneByOne(const Reflectors<T>& reflectors, IndexRange range, QProduct product,
                   MatrixView<T> c) {
  ForEachGroup(range, 1, product, [&](IndexRange one) {
    const int j = one.begin;
    if (reflectors.tau[j] == T(0)) return;
    const int length = reflectors.staircase[j] - j;
    ApplyReflectorFromRight<L, 4>(reflectors.vectors.row(j).segment(j, length),
                                  ConjIf(product == QProduct::kQAdjoint, reflectors.tau[j]),
                                  c.columnBlock(j, length));
  });
}

// Applies a register's worth of reflectors, from `first` on, to one row x. Their vectors S lie side
// by side in memory, so one pass finds S x^H and S S^H. Those give the multiple w[k] of each vector
// that its reflector will take from x, and a second pass subtracts w S.
template <typename L, Element T>
void ReflectRow(const Reflectors<T>& reflectors, int first, QProduct product, VectorView<T> x) {
  constexpr int n = L::kCount;
  const int end = reflectors.staircase[first + n - 1];
  // The first n columns of S are copied, since their ones and zeros are not stored.
  const auto forEachColumn = [&](int from, int to, auto visit) {
    int i = from;
    for (; i < std::min(first + n, to); ++i) {
      T column[n];
      L::Load(&reflectors.vectors(first, i), i - first).store(column);
      column[i - first] = 1;
      visit(i, column);
    }
    for (; i < to; ++i) visit(i, &reflectors.vectors(first, i));
  };

  L dots = {};
  L gram[n] = {};
  dense::ForEachRun(first, end, [&](int from, int to) {
    L runDots = {};
    L runGram[n] = {};
    forEachColumn(from, to, [&](int i, const T* column) {
      const L s = L::Load(column);
      runDots = runDots + s * Conj(x[i]);
      dense::Unrolled<n>([&](int k) { runGram[k] = runGram[k] + s * Conj(column[k]); });
    });
    dots = dots + runDots;
    dense::Unrolled<n>([&](int k) { gram[k] = gram[k] + runGram[k]; });
  });

  T w[n];
  ForEachGroup({0, n}, 1, product, [&](IndexRange one) {
    const int k = one.begin;
    T dot[n];
    dots.store(dot);
    w[k] = ConjIf(product == QProduct::kQAdjoint, reflectors.tau[first + k]) * Conj(dot[k]);
    dots = dots - gram[k] * Conj(w[k]);
  });

  const L multiples = L::Load(w);
  // The columns lie too far apart for the processor to foresee what the next call will read.
  const int next = std::clamp(product == QProduct::kQ ? first + 2 * n - 1 : first - n, 0,
                              reflectors.vectors.rows() - 1);
  forEachColumn(first, end, [&](int i, const T* column) {
    __builtin_prefetch(&reflectors.vectors(next, i), 0, 2);
    x[i] -= (L::Load(column) * multiples).sum();
  });
}

}  // namespace

template <Element T>
void ApplyReflectorsUnblocked(const Reflectors<T>& reflectors, IndexRange range, QProduct product,
                              MatrixView<T> c) {
  platform::WithWidestVectors([&](auto bytes) {
    using L = dense::Lanes<T, bytes>;
    // The lanes of a register go to the rows of C, unless that would leave most of them idle.
    const bool thin = 2 * c.rows() <= L::kCount;
    ForEachGroup(range, thin ? L::kCount : kReflectorBlock, product, [&](IndexRange group) {
      if (!thin || group.size() < L::kCount) return ApplyOneByOne<L>(reflectors, group, product, c);
      for (int i = 0; i < c.rows(); ++i) ReflectRow<L>(reflectors, group.begin, product, c.row(i));
    });
  });
}

#define NORV_INSTANTIATE(T, Suffix) \
  template void ApplyReflectorsUnblocked(const Reflectors<T>&, IndexRange, QProduct, MatrixView<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
