// Each step gathers the rows that a front touches, works on them densely, and scatters the result.
// Pivoting and delays show only in the indices. With e pivots eliminated, a front's factors are
//
//   [ L11\U11  U12  U13 ]      U12 lies in the delayed columns of `lower`,
//   [   L21             ]      and U13 is the transpose of the first e columns of `upper`.

#include "lu/sweeps.h"

#include "dense/blas.h"

namespace norv {
namespace {

template <Element T>
struct Factors {
  explicit Factors(const LUFront<T>& front, int e)
      : pivots(front.lower.block(0, 0, e, e)),
        l21(front.lower.trailing(e, 0).columnBlock(0, e)),
        u12(front.lower.block(0, e, e, front.delayedCount())),
        u13Transposed(front.upper.columnBlock(0, e)) {}

  MatrixView<T> pivots;
  MatrixView<T> l21;
  MatrixView<T> u12;
  MatrixView<T> u13Transposed;
};

// step(factors, head, rest) solves for the head, and sets the rest to what that adds to later rows.
template <Element T>
void Forward(const LUFront<T>& front, LUAxis equations, const LUSolveSpace<T>& space, auto step) {
  const int e = front.eliminatedCount;
  if (e == 0) return;
  const LUFrontAxis& axis = front[equations];
  const MatrixView<T> b = space.b;
  const MatrixView<T> local(space.scratch, axis.size(), b.columns());
  for (int r = 0; r < b.columns(); ++r)
    axis.forEach(0, e, [&](int place, int index) { local(place, r) = b(index, r); });
  step(Factors(front, e), local.rowBlock(0, e), local.trailing(e, 0));
  for (int r = 0; r < b.columns(); ++r) {
    axis.forEach(0, e, [&](int place, int index) { b(index, r) = local(place, r); });
    axis.forEach(e, axis.size(), [&](int place, int index) { b(index, r) += local(place, r); });
  }
}

// step(factors, head, rest) solves for the head, given the unknowns of later fronts in the rest.
template <Element T>
void Backward(const LUFront<T>& front, LUAxis equations, LUAxis unknowns,
              const LUSolveSpace<T>& space, auto step) {
  const int e = front.eliminatedCount;
  if (e == 0) return;
  const LUFrontAxis& axis = front[unknowns];
  const MatrixView<T> x = space.x;
  const MatrixView<T> local(space.scratch, axis.size(), x.columns());
  for (int r = 0; r < x.columns(); ++r) {
    front[equations].forEach(0, e,
                             [&](int place, int index) { local(place, r) = space.b(index, r); });
    axis.forEach(e, axis.size(), [&](int place, int index) { local(place, r) = x(index, r); });
  }
  step(Factors(front, e), local.rowBlock(0, e), local.trailing(e, 0));
  for (int r = 0; r < x.columns(); ++r)
    axis.forEach(0, e, [&](int place, int index) { x(index, r) = local(place, r); });
}

}  // namespace

template <Element T>
void SolveLUDiagonalBlock(const LUFactor<T>& factor, int begin, int end,
                          const LUSolveSpace<T>& space) {
  const auto withL = [](const Factors<T>& f, MatrixView<T> head, MatrixView<T> rest) {
    dense::Trsm(CblasLeft, CblasLower, CblasNoTrans, CblasUnit, f.pivots, head);
    dense::Gemm(CblasNoTrans, CblasNoTrans, -1, f.l21, head, 0, rest);
  };
  const auto withU = [](const Factors<T>& f, MatrixView<T> head, MatrixView<T> rest) {
    const auto [delayed, others] = rest.splitRows(f.u12.columns());
    dense::Gemm(CblasNoTrans, CblasNoTrans, -1, f.u12, delayed, 1, head);
    dense::Gemm(CblasTrans, CblasNoTrans, -1, f.u13Transposed, others, 1, head);
    dense::Trsm(CblasLeft, CblasUpper, CblasNoTrans, CblasNonUnit, f.pivots, head);
  };
  for (int s = begin; s < end; ++s) Forward(factor.front(s), LUAxis::kRows, space, withL);
  for (int s = end - 1; s >= begin; --s)
    Backward(factor.front(s), LUAxis::kRows, LUAxis::kColumns, space, withU);
}

template <Element T>
void SolveLUDiagonalBlockTransposed(const LUFactor<T>& factor, int begin, int end,
                                    const LUSolveSpace<T>& space) {
  const auto withU = [](const Factors<T>& f, MatrixView<T> head, MatrixView<T> rest) {
    const auto [delayed, others] = rest.splitRows(f.u12.columns());
    dense::Trsm(CblasLeft, CblasUpper, CblasTrans, CblasNonUnit, f.pivots, head);
    dense::Gemm(CblasTrans, CblasNoTrans, -1, f.u12, head, 0, delayed);
    dense::Gemm(CblasNoTrans, CblasNoTrans, -1, f.u13Transposed, head, 0, others);
  };
  const auto withL = [](const Factors<T>& f, MatrixView<T> head, MatrixView<T> rest) {
    dense::Gemm(CblasTrans, CblasNoTrans, -1, f.l21, rest, 1, head);
    dense::Trsm(CblasLeft, CblasLower, CblasTrans, CblasUnit, f.pivots, head);
  };
  for (int s = begin; s < end; ++s) Forward(factor.front(s), LUAxis::kColumns, space, withU);
  for (int s = end - 1; s >= begin; --s)
    Backward(factor.front(s), LUAxis::kColumns, LUAxis::kRows, space, withL);
}

#define NORV_INSTANTIATE(T, Suffix)                                                         \
  template void SolveLUDiagonalBlock(const LUFactor<T>&, int, int, const LUSolveSpace<T>&); \
  template void SolveLUDiagonalBlockTransposed(const LUFactor<T>&, int, int,                \
                                               const LUSolveSpace<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
