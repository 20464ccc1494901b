// Several reflectors are applied at once in the compact WY form of Schreiber and Van Loan:
// H_0 H_1 ... = I - S^H T S, where S has their vectors as rows and T is upper triangular.

#include "qr/reflectors.h"

#include "dense/blas.h"
#include "dense/lanes.h"
#include "platform/instruction_set.h"

#include <algorithm>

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
  for (int i = 1; i < s.size(); ++i) {
    const T factor = Conj(s[i]);
    dense::Unrolled<kHeight>([&](int h) { w[h] = w[h] + load(h, i) * factor; });
  }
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

template <Element T>
void ApplyOneByOne(const Reflectors<T>& reflectors, ReflectorRange range, Product product,
                   MatrixView<T> c) {
  const bool adjoint = product == Product::kQAdjoint;
  platform::WithWidestVectors([&](auto bytes) {
    for (int step = 0; step < range.count(); ++step) {
      const int j = adjoint ? range.end - 1 - step : range.first + step;
      if (reflectors.tau[j] == T(0)) continue;
      const int length = reflectors.staircase[j] - j;
      ApplyReflectorFromRight<dense::Lanes<T, bytes>, 4>(
          reflectors.vectors.row(j).segment(j, length), ConjIf(adjoint, reflectors.tau[j]),
          c.columnBlock(j, length));
    }
  });
}

// Reflectors in the WY form, with S = [S1 S2] and S1 square. S1 is a copy, since in the front its
// ones and zeros are not stored.
template <Element T>
class BlockReflector {
 public:
  // `s` must have no more rows than columns, and at most kReflectorBlock.
  BlockReflector(MatrixView<const T> s, std::span<const T> tau)
      : s1_(reinterpret_cast<T*>(storage_[0]), s.rows(), s.rows()),
        s2_(s.trailing(0, s.rows())),
        t_(reinterpret_cast<T*>(storage_[1]), s.rows(), s.rows()) {
    for (int j = 0; j < s.rows(); ++j) {
      for (int i = 0; i < s.rows(); ++i) s1_(i, j) = i < j ? s(i, j) : T(i == j);
    }
    formT(tau);
  }

  // `work` has an element for each reflector and each row of C.
  void apply(Product product, MatrixView<T> c, std::span<T> work) const {
    const auto [c1, c2] = c.splitColumns(s1_.rows());
    const MatrixView<T> w(work, c.rows(), s1_.rows());
    dense::Gemm(CblasNoTrans, kAdjoint<T>, 1, c1, s1_, 0, w);
    dense::Gemm(CblasNoTrans, kAdjoint<T>, 1, c2, s2_, 1, w);
    dense::Trmm(CblasRight, CblasUpper, product == Product::kQ ? CblasNoTrans : kAdjoint<T>,
                CblasNonUnit, t_, w);
    dense::Gemm(CblasNoTrans, CblasNoTrans, -1, w, s1_, 1, c1);
    dense::Gemm(CblasNoTrans, CblasNoTrans, -1, w, s2_, 1, c2);
  }

 private:
  // With G = S S^H, T(0:j, j) = -tau[j] T(0:j, 0:j) G(0:j, j).
  void formT(std::span<const T> tau) {
    dense::Gemm(CblasNoTrans, kAdjoint<T>, 1, s1_, s1_, 0, t_);
    dense::Gemm(CblasNoTrans, kAdjoint<T>, 1, s2_, s2_, 1, t_);
    for (int j = 0; j < t_.columns(); ++j) {
      for (int k = 0; k < j; ++k) {
        const T factor = -tau[j] * t_(k, j);
        for (int i = 0; i < k; ++i) t_(i, j) += t_(i, k) * factor;
        t_(k, j) = t_(k, k) * factor;
      }
      t_(j, j) = tau[j];
    }
  }

  // Not of type T, which a complex type would initialise.
  alignas(64) Real<T> storage_[2][kReflectorBlock * kReflectorBlock * sizeof(T) / sizeof(Real<T>)];
  MatrixView<T> s1_;
  MatrixView<const T> s2_;
  MatrixView<T> t_;
};

// So many rows of C stay in the cache between being read and being updated.
constexpr int kStripRows = 96;

// Forming T pays only for enough rows of C, and for long enough vectors.
constexpr int kRowsWorthABlock = 16;
constexpr int kLengthWorthABlock = 24;

template <Element T>
void ApplyBlock(const Reflectors<T>& reflectors, ReflectorRange range, Product product,
                MatrixView<T> c, std::span<T> work) {
  const int length = reflectors.staircase[range.end - 1] - range.first;
  if (length < std::max(kLengthWorthABlock, range.count()))
    return ApplyOneByOne(reflectors, range, product, c);
  const BlockReflector<T> block(
      reflectors.vectors.block(range.first, range.first, range.count(), length),
      reflectors.tau.subspan(range.first, range.count()));
  for (int i = 0; i < c.rows(); i += kStripRows)
    block.apply(product, c.block(i, range.first, std::min(kStripRows, c.rows() - i), length), work);
}

}  // namespace

template <Element T>
void ApplyReflectorsFromRight(const Reflectors<T>& reflectors, ReflectorRange range,
                              Product product, MatrixView<T> c, std::span<T> work) {
  if (c.rows() < kRowsWorthABlock || range.count() < 4)
    return ApplyOneByOne(reflectors, range, product, c);
  const int width = int(std::min<size_t>(work.size() / c.rows(), kReflectorBlock));
  const int blocks = (range.count() - 1) / width + 1;
  for (int step = 0; step < blocks; ++step) {
    const int first = range.first + width * (product == Product::kQ ? step : blocks - 1 - step);
    ApplyBlock(reflectors, {first, std::min(first + width, range.end)}, product, c, work);
  }
}

#define NORV_INSTANTIATE(T, Suffix)                                                     \
  template void ApplyReflectorsFromRight(const Reflectors<T>&, ReflectorRange, Product, \
                                         MatrixView<T>, std::span<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
