// With e pivots eliminated, the factors in a front are two trapezoids of e columns: L, which has a
// row for each row of the front, and U^T, which has one for each column. A solve goes forward
// through one and backward through the transpose of the other. Pivoting and delays show only in the
// indices.
//
//   [ L11\U11  U12  U13 ]      U12 lies in the delayed columns, in upperInDelayed,
//   [   L21             ]      and U13 is the transpose of `upper`.

#include "lu/sweeps.h"

#include "dense/blas.h"
#include "dense/trapezoid.h"
#include "platform/prefetch.h"

#include <array>
#include "dense/unrolling.h"

namespace norv {
namespace {

// Most fronts are at most this wide, and have only scalar rows that the analysis foresaw. Their few
// unknowns stay in registers and their other rows are used where they lie. The remaining fronts are
// gathered, for the dense routines.
template <Element T>
constexpr int kNarrow = kIsComplex<T> ? 3 : 8;

// A sweep reads half of each small block, and in one direction takes the blocks against the order
// of their addresses. The processor cannot foresee that, so it is told this many fronts ahead.
constexpr int kLookAhead = 4;

template <Element T, LUAxis kAxis>
class Trapezoid {
 public:
  explicit Trapezoid(const LUFront<T>& front) : front_(front), e_(front.eliminatedCount) {}

  bool isNarrow() const {
    const LUFrontAxis& axis = front_[kAxis];
    return e_ <= kNarrow<T> && e_ == axis.pivotCount && axis.extraCount == 0 && axis.blockSize == 1;
  }

  // The rows of the pivots, and those that come after all candidates.
  T top(int i, int j) const { return kIsL ? front_.lower(i, j) : front_.lower(j, i); }
  MatrixView<T> bottom() const {
    return (kIsL ? front_.lower.trailing(front_.pivotCount, 0) : front_.upper).columnBlock(0, e_);
  }

  T divideByPivot(T value, int j) const { return kIsL ? value : value / front_.lower(j, j); }

  // A call that does nothing but prefetch would be dropped as having no effect.
  [[gnu::always_inline]] void prefetch() const {
    const MatrixView<T> bulk = kIsL ? front_.lower : front_.upper;
    platform::Prefetch(std::span(bulk.data(), bulk.stride() * e_));
    platform::Prefetch(front_[kAxis].permutation);
    for (int j = 0; !kIsL && j < std::min(e_, 2 * kNarrow<T>); ++j)
      platform::Prefetch(front_.lower.column(j).first(j + 1));
  }

  // Solves for the first e rows of x, and subtracts their products from the others.
  void forward(MatrixView<T> x) const {
    if (kIsL) return dense::TrapezoidForward(CblasUnit, front_.lower.columnBlock(0, e_), x);
    const MatrixView<T> u11 = front_.lower.rowBlock(0, e_);
    const MatrixView<T> u12 = front_.upperInDelayed;
    const auto [x1, rest] = x.splitRows(e_);
    const auto [x2, x3] = rest.splitRows(u12.columns());
    dense::Trsm(CblasLeft, CblasUpper, CblasTrans, CblasNonUnit, u11, x1);
    if (!u12.empty()) dense::Gemm(CblasTrans, CblasNoTrans, -1, u12, x1, 1, x2);
    dense::Gemm(CblasNoTrans, CblasNoTrans, -1, bottom(), x1, 1, x3);
  }

  // Solves with the transpose for the first e rows of x, given the others.
  void backward(MatrixView<T> x) const {
    const auto [x1, rest] = x.splitRows(e_);
    if (kIsL) {
      const auto [l11, l21] = front_.lower.columnBlock(0, e_).splitRows(e_);
      dense::Gemm(CblasTrans, CblasNoTrans, -1, l21, rest, 1, x1);
      return dense::Trsm(CblasLeft, CblasLower, CblasTrans, CblasUnit, l11, x1);
    }
    const MatrixView<T> u11 = front_.lower.rowBlock(0, e_);
    const MatrixView<T> u12 = front_.upperInDelayed;
    const auto [x2, x3] = rest.splitRows(u12.columns());
    if (!u12.empty()) dense::Gemm(CblasNoTrans, CblasNoTrans, -1, u12, x2, 1, x1);
    dense::Gemm(CblasTrans, CblasNoTrans, -1, bottom(), x3, 1, x1);
    dense::Trsm(CblasLeft, CblasUpper, CblasNoTrans, CblasNonUnit, u11, x1);
  }

 private:
  static constexpr bool kIsL = kAxis == LUAxis::kRows;

  const LUFront<T>& front_;
  int e_;
};

template <int kWidth, LUAxis kEquations, Element T>
void ForwardNarrow(const LUFront<T>& front, std::span<T> b) {
  const Trapezoid<T, kEquations> t(front);
  const LUFrontAxis& axis = front[kEquations];
  std::array<T, kWidth> head;
  for (int i = 0; i < kWidth; ++i) {
    T& value = b[axis.candidate(i)];
    head[i] = value;
    for (int j = 0; j < i; ++j) head[i] -= t.top(i, j) * head[j];
    value = head[i] = t.divideByPivot(head[i], i);
  }
  const MatrixView<T> bottom = t.bottom();
  for (int i = 0; i < bottom.rows(); ++i) {
    T sum = 0;
    for (int j = 0; j < kWidth; ++j) sum += bottom(i, j) * head[j];
    b[axis.structure[i]] -= sum;
  }
}

template <int kWidth, LUAxis kUnknowns, Element T>
void BackwardNarrow(const LUFront<T>& front, std::span<T> b, std::span<T> x) {
  const Trapezoid<T, kUnknowns> t(front);
  const LUFrontAxis& axis = front[kUnknowns];
  std::array<T, kWidth> head;
  for (int j = 0; j < kWidth; ++j) head[j] = b[front[Other(kUnknowns)].candidate(j)];
  const MatrixView<T> bottom = t.bottom();
  for (int i = 0; i < bottom.rows(); ++i) {
    for (int j = 0; j < kWidth; ++j) head[j] -= bottom(i, j) * x[axis.structure[i]];
  }
  for (int i = kWidth - 1; i >= 0; --i) {
    const T value = x[axis.candidate(i)] = t.divideByPivot(head[i], i);
    for (int j = 0; j < i; ++j) head[j] -= t.top(i, j) * value;
  }
}

template <LUAxis kEquations, Element T>
void ForwardWide(const LUFront<T>& front, const LUSolveSpace<T>& space) {
  if (front.eliminatedCount == 0) return;
  const LUFrontAxis& axis = front[kEquations];
  const MatrixView<T> b = space.b;
  const MatrixView<T> local(space.scratch, axis.size(), b.columns());
  for (int r = 0; r < b.columns(); ++r)
    axis.forEach(0, axis.size(), [&](int i, int index) { local(i, r) = b(index, r); });
  Trapezoid<T, kEquations>(front).forward(local);
  for (int r = 0; r < b.columns(); ++r)
    axis.forEach(0, axis.size(), [&](int i, int index) { b(index, r) = local(i, r); });
}

template <LUAxis kUnknowns, Element T>
void BackwardWide(const LUFront<T>& front, const LUSolveSpace<T>& space) {
  const int e = front.eliminatedCount;
  if (e == 0) return;
  const LUFrontAxis& axis = front[kUnknowns];
  const MatrixView<T> x = space.x;
  const MatrixView<T> local(space.scratch, axis.size(), x.columns());
  for (int r = 0; r < x.columns(); ++r) {
    for (int i = 0; i < e; ++i) local(i, r) = space.b(front[Other(kUnknowns)].candidate(i), r);
    axis.forEach(e, axis.size(), [&](int i, int index) { local(i, r) = x(index, r); });
  }
  Trapezoid<T, kUnknowns>(front).backward(local);
  for (int r = 0; r < x.columns(); ++r) {
    for (int i = 0; i < e; ++i) x(axis.candidate(i), r) = local(i, r);
  }
}

template <LUAxis kEquations, Element T>
void Forward(const LUFront<T>& front, const LUSolveSpace<T>& space) {
  if (!Trapezoid<T, kEquations>(front).isNarrow()) return ForwardWide<kEquations>(front, space);
  for (int r = 0; r < space.b.columns(); ++r) {
    dense::WithConstantWidth<kNarrow<T>>(front.eliminatedCount, [&](auto width) {
      ForwardNarrow<width, kEquations>(front, space.b.column(r));
    });
  }
}

template <LUAxis kUnknowns, Element T>
void Backward(const LUFront<T>& front, const LUSolveSpace<T>& space) {
  if (!Trapezoid<T, kUnknowns>(front).isNarrow()) return BackwardWide<kUnknowns>(front, space);
  for (int r = 0; r < space.b.columns(); ++r) {
    dense::WithConstantWidth<kNarrow<T>>(front.eliminatedCount, [&](auto width) {
      BackwardNarrow<width, kUnknowns>(front, space.b.column(r), space.x.column(r));
    });
  }
}

template <LUAxis kEquations, Element T>
void Sweep(const LUFactor<T>& factor, int begin, int end, const LUSolveSpace<T>& space) {
  constexpr LUAxis kUnknowns = Other(kEquations);
  for (int s = begin; s < end; ++s) {
    if (s + kLookAhead < end) Trapezoid<T, kEquations>(factor.front(s + kLookAhead)).prefetch();
    Forward<kEquations>(factor.front(s), space);
  }
  for (int s = end - 1; s >= begin; --s) {
    if (s - kLookAhead >= begin) Trapezoid<T, kUnknowns>(factor.front(s - kLookAhead)).prefetch();
    Backward<kUnknowns>(factor.front(s), space);
  }
}

}  // namespace

template <Element T>
void SolveLUDiagonalBlock(const LUFactor<T>& factor, int begin, int end,
                          const LUSolveSpace<T>& space) {
  Sweep<LUAxis::kRows>(factor, begin, end, space);
}

template <Element T>
void SolveLUDiagonalBlockTransposed(const LUFactor<T>& factor, int begin, int end,
                                    const LUSolveSpace<T>& space) {
  Sweep<LUAxis::kColumns>(factor, begin, end, space);
}

#define NORV_INSTANTIATE(T, Suffix)                                                         \
  template void SolveLUDiagonalBlock(const LUFactor<T>&, int, int, const LUSolveSpace<T>&); \
  template void SolveLUDiagonalBlockTransposed(const LUFactor<T>&, int, int,                \
                                               const LUSolveSpace<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
