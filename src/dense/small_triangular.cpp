// Halving the triangle leaves nearly all the work to matrix products:
//
//   [ L11     ] [X1]   [B1]       X1 = L11^-1 B1,   B2 -= L21 X1,   X2 = L22^-1 B2.
//   [ L21 L22 ] [X2] = [B2]
//
// The other sides, triangles and ops differ only in whether the unknowns are rows or columns of B
// and in which half comes first. A product takes the same three steps in the reverse order.

#include "dense/small_triangular.h"

#include "dense/lanes.h"
#include "dense/op_view.h"
#include "dense/register_product.h"
#include "platform/instruction_set.h"

#include <algorithm>
#include <utility>
#include "dense/unrolling.h"

namespace norv::dense {
namespace {

constexpr int kLeafOrder = 8;

// Whether each unknown depends on those with lower indices.
bool RunsForward(const TriangularForm& form) {
  const bool lower = (form.triangle == CblasLower) == (form.op == CblasNoTrans);
  return lower == (form.side == CblasLeft);
}

// A leaf, renumbered so that it is lower triangular and acts from the left on one system, a row or
// a column of B, whose unknowns lie `step` apart.
template <Element T>
struct Leaf {
  Leaf(const TriangularForm& form, MatrixView<const T> a, MatrixView<T> b)
      : order(a.rows()),
        solves(form.action == TriangularAction::kSolve),
        unit(form.diagonal == CblasUnit),
        l(form.op, a),
        x(b.data()),
        step(form.side == CblasLeft ? 1 : b.stride()) {
    if (form.side == CblasRight) std::swap(l.rowStep, l.columnStep);
    if (!RunsForward(form)) {
      l = l.from(order - 1, order - 1);
      l.rowStep = -l.rowStep;
      l.columnStep = -l.columnStep;
      x += (order - 1) * step;
      step = -step;
    }
    for (int u = 0; u < order && !unit; ++u) diagonal[u] = solves ? T(1) / l(u, u) : l(u, u);
  }

  // An item is one element, or a register that holds the same unknown of several systems.
  template <typename Item>
  void apply(auto load, auto store) const {
    Item known[kLeafOrder];
    if (solves) {
      UnrolledUpTo<kLeafOrder>(order, [&](int u) {
        Item item = load(x + u * step);
        UnrolledUpTo<kLeafOrder>(u, [&](int v) { item = item - known[v] * l(u, v); });
        known[u] = unit ? item : item * diagonal[u];
        store(known[u], x + u * step);
      });
    } else {
      UnrolledUpTo<kLeafOrder>(order, [&](int u) {
        known[u] = load(x + u * step);
        Item item = unit ? known[u] : known[u] * diagonal[u];
        UnrolledUpTo<kLeafOrder>(u, [&](int v) { item = item + known[v] * l(u, v); });
        store(item, x + u * step);
      });
    }
  }

  int order;
  bool solves;
  bool unit;
  OpView<T> l;
  T* x;
  int64_t step;
  T diagonal[kLeafOrder] = {};  // For a solve, its reciprocals.
};

template <Element T>
NORV_FLATTEN void ApplyLeafToColumns(const TriangularForm& form, MatrixView<const T> a,
                                     MatrixView<T> b) {
  Leaf<T> leaf(form, a, b);
  for (int j = 0; j < b.columns(); ++j, leaf.x += b.stride()) {
    leaf.template apply<T>([](const T* from) { return *from; }, [](T item, T* to) { *to = item; });
  }
}

template <typename L, Element T>
void ApplyLeafToRows(const TriangularForm& form, MatrixView<const T> a, MatrixView<T> b) {
  Leaf<T> leaf(form, a, b);
  for (int i = 0; i < b.rows(); i += L::kCount, leaf.x += L::kCount) {
    const int count = std::min(L::kCount, b.rows() - i);
    leaf.template apply<L>([&](const T* from) { return L::Load(from, count); },
                           [&](const L& item, T* to) { item.store(to, 0, count); });
  }
}

}  // namespace

template <Element T>
void ApplySmallTriangular(const TriangularForm& form, ConstMatrixView<T> a, MatrixView<T> b) {
  const int n = a.rows();
  const bool left = form.side == CblasLeft;
  if (n <= kLeafOrder) {
    if (left) return ApplyLeafToColumns(form, a, b);
    return platform::WithWidestVectors(
        [&](auto bytes) { ApplyLeafToRows<Lanes<T, bytes>>(form, a, b); });
  }

  // Rounded up to whole leaves.
  const int half = (n / 2 + kLeafOrder - 1) / kLeafOrder * kLeafOrder;
  auto [b1, b2] = left ? b.splitRows(half) : b.splitColumns(half);
  MatrixView<const T> a11 = a.block(0, 0, half, half);
  MatrixView<const T> a22 = a.trailing(half, half);
  const MatrixView<const T> coupling = form.triangle == CblasLower
                                           ? a.block(half, 0, n - half, half)
                                           : a.block(0, half, half, n - half);
  if (!RunsForward(form)) {
    std::swap(a11, a22);
    std::swap(b1, b2);
  }

  const bool solves = form.action == TriangularAction::kSolve;
  const T sign = solves ? -1 : 1;
  ApplySmallTriangular<T>(form, solves ? a11 : a22, solves ? b1 : b2);
  if (left) {
    RegisterProduct(form.op, CblasNoTrans, sign, coupling, b1, 1, b2);
  } else {
    RegisterProduct(CblasNoTrans, form.op, sign, b1, coupling, 1, b2);
  }
  ApplySmallTriangular<T>(form, solves ? a22 : a11, solves ? b2 : b1);
}

#define NORV_INSTANTIATE(T, Suffix) \
  template void ApplySmallTriangular<T>(const TriangularForm&, MatrixView<const T>, MatrixView<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv::dense
