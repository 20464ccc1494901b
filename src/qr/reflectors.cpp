// Several reflectors are applied at once in the compact WY form of Schreiber and Van Loan:
// H_0 H_1 ... = I - S^H T S, where S has their vectors as rows and T is upper triangular.

#include "qr/reflectors.h"

#include "dense/blas.h"
#include "qr/reflector_loops.h"

#include <algorithm>

namespace norv {
namespace {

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
  void apply(QProduct product, MatrixView<T> c, std::span<T> work) const {
    const auto [c1, c2] = c.splitColumns(s1_.rows());
    const MatrixView<T> w(work, c.rows(), s1_.rows());
    dense::Gemm(CblasNoTrans, kAdjoint<T>, 1, c1, s1_, 0, w);
    dense::Gemm(CblasNoTrans, kAdjoint<T>, 1, c2, s2_, 1, w);
    dense::Trmm(CblasRight, CblasUpper, product == QProduct::kQ ? CblasNoTrans : kAdjoint<T>,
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

// Forming T pays only for enough reflectors, enough rows of C, and long enough vectors.
constexpr int kCountWorthABlock = 4;
constexpr int kRowsWorthABlock = 16;
constexpr int kLengthWorthABlock = 24;

template <Element T>
void ApplyBlock(const Reflectors<T>& reflectors, IndexRange range, QProduct product,
                MatrixView<T> c, std::span<T> work) {
  const int length = reflectors.staircase[range.end - 1] - range.begin;
  if (length < std::max(kLengthWorthABlock, range.size()))
    return ApplyReflectorsUnblocked(reflectors, range, product, c);
  const BlockReflector<T> block(
      reflectors.vectors.block(range.begin, range.begin, range.size(), length),
      reflectors.tau.subspan(range.begin, range.size()));
  for (int i = 0; i < c.rows(); i += kStripRows)
    block.apply(product, c.block(i, range.begin, std::min(kStripRows, c.rows() - i), length), work);
}

}  // namespace

template <Element T>
void ApplyReflectorsFromRight(const Reflectors<T>& reflectors, IndexRange range, QProduct product,
                              MatrixView<T> c, std::span<T> work) {
  if (c.rows() < kRowsWorthABlock || range.size() < kCountWorthABlock)
    return ApplyReflectorsUnblocked(reflectors, range, product, c);
  const int width = int(std::min<size_t>(work.size() / c.rows(), kReflectorBlock));
  ForEachGroup(range, width, product,
               [&](IndexRange group) { ApplyBlock(reflectors, group, product, c, work); });
}

#define NORV_INSTANTIATE(T, Suffix)                                                  \
  template void ApplyReflectorsFromRight(const Reflectors<T>&, IndexRange, QProduct, \
                                         MatrixView<T>, std::span<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
