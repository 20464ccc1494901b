// -A D B^H as a sum of products -A (B D)^H, with B D formed a panel at a time on the stack.
#include "dense/register_product.h"
#include "platform/instruction_set.h"
#include "symmetric/ldlt/kernels.h"

#include <algorithm>
#include <tuple>

namespace norv {
namespace {

constexpr int kPanelRows = 64;
constexpr int kPanelPivots = 128;

// Fills the front of `panel` with columns `first` onwards of L D, up to kPanelPivots of them and
// one more rather than split a 2 x 2 pivot. Returns what it filled.
template <Element T>
MatrixView<T> FormLDPanel(MatrixView<const T> l, const BlockDiagonal<T>& d, int first,
                          MatrixView<T> panel) {
  const int last = platform::WithWidestVectors([&](auto) {
    return d.forEachPivot(
        first, std::min(first + kPanelPivots, d.order()),
        [&](int k, Real<T> stored) {
          const Real<T> pivot = PivotValue(stored);
          for (int i = 0; i < l.rows(); ++i) panel(i, k - first) = l(i, k) * pivot;
        },
        [&](int k, Pivot2x2<T> pivot) {
          for (int i = 0; i < l.rows(); ++i) {
            std::tie(panel(i, k - first), panel(i, k + 1 - first)) =
                pivot.timesRow(l(i, k), l(i, k + 1));
          }
        });
  });
  return panel.columnBlock(0, last - first);
}

// Calls multiply(j, k, panel, beta) for each panel of B D, with (j, k) its first element. beta is 0
// for the first panel of its rows and 1 for those that add to it.
template <Element T>
void ForEachLDPanel(MatrixView<const T> b, const BlockDiagonal<T>& d, auto multiply) {
  // Raw bytes, since an array of complex numbers would be zeroed on every call.
  alignas(64) std::byte storage[sizeof(T) * kPanelRows * (kPanelPivots + 1)];
  for (int j = 0; j < b.rows(); j += kPanelRows) {
    const int rows = std::min(kPanelRows, b.rows() - j);
    const MatrixView<T> space(reinterpret_cast<T*>(storage), rows, kPanelPivots + 1);
    for (int k = 0; k < d.order();) {
      const MatrixView<T> panel = FormLDPanel(b.rowBlock(j, rows), d, k, space);
      multiply(j, k, panel, T(k == 0 ? 0 : 1));
      k += panel.columns();
    }
  }
}

}  // namespace

template <Element T>
void UpdateLDLTDiagonal(ConstMatrixView<T> l, const BlockDiagonal<T>& d, MatrixView<T> c) {
  ForEachLDPanel(l, d, [&](int j, int k, MatrixView<T> ld, T beta) {
    dense::LowerRegisterProduct(-1, l.trailing(j, 0).columnBlock(k, ld.columns()), ld, beta,
                                c.trailing(j, j).columnBlock(0, ld.rows()));
  });
}

template <Element T>
void UpdateLDLTOffDiagonal(ConstMatrixView<T> a, ConstMatrixView<T> b, const BlockDiagonal<T>& d,
                           MatrixView<T> c) {
  ForEachLDPanel(b, d, [&](int j, int k, MatrixView<T> bd, T beta) {
    dense::RegisterProduct(CblasNoTrans, kAdjoint<T>, -1, a.columnBlock(k, bd.columns()), bd, beta,
                           c.columnBlock(j, bd.rows()));
  });
}

#define NORV_INSTANTIATE(T, Suffix)                                                             \
  template void UpdateLDLTDiagonal(ConstMatrixView<T>, const BlockDiagonal<T>&, MatrixView<T>); \
  template void UpdateLDLTOffDiagonal(ConstMatrixView<T>, ConstMatrixView<T>,                   \
                                      const BlockDiagonal<T>&, MatrixView<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
