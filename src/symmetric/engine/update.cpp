// The lower triangle of the complement is cut into square pieces. Each is computed into a worker's
// update panel and then scattered: its columns, in factor order, fall into one ancestor after
// another, and each of those has all the piece's rows from there on among its own.
//
// An ancestor starts only after all its descendants, so it still has the shape that the analysis
// gave it.

#include "symmetric/engine/update.h"

#include "symmetric/engine/cholesky.h"
#include "symmetric/ldlt/kernels.h"

#include <algorithm>
#include <mutex>

namespace norv {
namespace {

// Finds the place of each of `rows` in the block of supernode p. Both lists are in factor order, so
// the next one is usually near, and the cost never depends on more than the logarithm of p's size.
void LocateRows(const SymmetricSymbolicRecord& symbolic, int p, std::span<const int32_t> rows,
                std::span<int32_t> targets) {
  constexpr ptrdiff_t kNear = 32;
  const std::span<const int32_t> list = symbolic.rowsOf(p);
  const auto position = [&](int32_t row) { return symbolic.columnPosition[row]; };
  const int width = symbolic.widthOf(p);

  size_t t = 0;
  for (; t < rows.size(); ++t) {
    targets[t] = position(rows[t]) - symbolic.supernodeStart[p];
    if (targets[t] >= width) break;
  }
  for (auto next = list.begin() + width; t < rows.size(); ++t, ++next) {
    if (*next != rows[t]) {
      const auto far = next + std::min(kNear, list.end() - next);
      next = std::find(next, far, rows[t]);
      if (next == far)
        next = std::ranges::lower_bound(far, list.end(), position(rows[t]), {}, position);
    }
    targets[t] = int32_t(next - list.begin());
  }
}

// to[targets[t]] += from[t]. The targets increase, and in large pieces mostly by one. The processor
// cannot guess where the next column lies, so the same rows of that are fetched meanwhile.
template <Element T>
void ScatterAdd(std::span<const T> from, std::span<const int32_t> targets, std::span<T> to,
                std::span<const T> next) {
  constexpr int kRun = 8;
  size_t t = 0;
  for (; t + kRun <= from.size(); t += kRun) {
    __builtin_prefetch(&next[targets[t]], 1);
    if (targets[t + kRun - 1] - targets[t] == kRun - 1) {
      const std::span<T> run = to.subspan(targets[t], kRun);
#pragma omp simd
      for (int r = 0; r < kRun; ++r) run[r] += from[t + r];
    } else {
      for (int r = 0; r < kRun; ++r) to[targets[t + r]] += from[t + r];
    }
  }
  for (; t < from.size(); ++t) to[targets[t]] += from[t];
}

// Near the root all workers add to the same supernode. So that they need not queue, each further
// stripe of its columns borrows the lock of the next supernode.
platform::SpinLock& LockOf(std::span<platform::SpinLock> supernodeLocks, int p, int column) {
  constexpr int kStripe = 32;
  return supernodeLocks[uint32_t(p + column / kStripe) % uint32_t(supernodeLocks.size())];
}

// Never holds two locks, and so cannot deadlock.
void Hold(std::unique_lock<platform::SpinLock>& guard, platform::SpinLock& lock) {
  if (guard.mutex() == &lock) return;
  if (guard) guard.unlock();
  guard = std::unique_lock(lock);
}

template <Element T>
struct Piece {
  bool isDiagonal() const { return rows.data() == columns.data(); }

  // Of a diagonal piece only the lower triangle counts.
  int firstRowOf(int column) const { return isDiagonal() ? column : 0; }

  std::span<const int32_t> rows;  // Matrix indices.
  std::span<const int32_t> columns;
  MatrixView<T> values;
};

template <Element T>
Piece<T> ComputePiece(const SupernodeFactorContext<T>& context, const SupernodeView<T>& node, int i,
                      int j, std::span<T> panel) {
  const MatrixView<T> l21 = node.factorColumns().trailing(node.width(), 0);
  const MatrixView<T> a = l21.rowBlock(i, std::min(context.panelWidth, l21.rows() - i));
  const MatrixView<T> b = l21.rowBlock(j, std::min(context.panelWidth, l21.rows() - j));
  const MatrixView<T> c(panel, a.rows(), b.rows());
  if (context.factor.isCholesky()) {
    i == j ? UpdateCholeskyDiagonal(a, c) : UpdateCholeskyOffDiagonal(a, b, c);
  } else {
    i == j ? UpdateLDLTDiagonal(a, node.diagonal(), c)
           : UpdateLDLTOffDiagonal(a, b, node.diagonal(), c);
  }
  return {node.rowsBelow().subspan(i, a.rows()), node.rowsBelow().subspan(j, b.rows()), c};
}

// Adds the columns [first, last) of the piece to the ancestor p that they belong to.
template <Element T>
void ScatterPanel(const SupernodeFactorContext<T>& context, const Workplace<T>& workplace,
                  const Piece<T>& piece, int first, int last, int p) {
  const SymmetricSymbolicRecord& symbolic = context.factor.symbolic;
  const std::span<int32_t> rowTargets = workplace.scratch.rowTargets;
  const int top = piece.firstRowOf(first);
  LocateRows(symbolic, p, piece.rows.subspan(top), rowTargets.subspan(top));
  const MatrixView<T> ancestor = context.factor.laidOutNode(p).values();
  const auto targetOf = [&](int q) {
    return symbolic.columnPosition[piece.columns[q]] - symbolic.supernodeStart[p];
  };

  std::unique_lock<platform::SpinLock> guard;
  for (int q = first; q < last; ++q) {
    const int column = targetOf(q);
    if (p > workplace.lastPrivateSupernode) Hold(guard, LockOf(context.supernodeLocks, p, column));
    const int row = piece.firstRowOf(q);
    ScatterAdd<T>(piece.values.column(q).subspan(row), rowTargets.subspan(row),
                  ancestor.column(column), ancestor.column(targetOf(std::min(q + 1, last - 1))));
  }
}

// Computes and adds the piece whose first element is (i, j).
template <Element T>
void ApplySupernodeUpdate(const SupernodeFactorContext<T>& context, const Workplace<T>& workplace,
                          const SupernodeView<T>& node, int i, int j) {
  const Piece<T> piece = ComputePiece(context, node, i, j, workplace.scratch.updatePanel);
  const int count = int(piece.columns.size());
  for (int first = 0, last = 0; first < count; first = last) {
    const int p = context.supernodeOfColumn[piece.columns[first]];
    while (last < count && context.supernodeOfColumn[piece.columns[last]] == p) ++last;
    ScatterPanel(context, workplace, piece, first, last, p);
  }
}

void ForEachPiece(int order, int panelWidth, auto visit) {
  for (int j = 0; j < order; j += panelWidth) {
    for (int i = j; i < order; i += panelWidth) visit(i, j);
  }
}

}  // namespace

template <Element T>
bool UpdateAncestors(const SupernodeFactorContext<T>& context, const Workplace<T>& workplace,
                     const SupernodeView<T>& node) {
  if (node.eliminated() == 0) return true;
  const int order = int(node.rowsBelow().size());
  if (!workplace.sharingWorker || order <= context.panelWidth) {
    ForEachPiece(order, context.panelWidth,
                 [&](int i, int j) { ApplySupernodeUpdate(context, workplace, node, i, j); });
    return true;
  }

  TileGroup updateJobs(*workplace.sharingWorker, *context.tileTaskPool);
  ForEachPiece(order, context.panelWidth, [&](int i, int j) {
    updateJobs.submitTileTask([&context, &node, i, j](SchedulerWorker& worker) {
      ApplySupernodeUpdate(context, {context.scratch[worker.workerIndex()]}, node, i, j);
    });
  });
  return updateJobs.waitTileGroup();
}

#define NORV_INSTANTIATE(T, Suffix)                                                    \
  template bool UpdateAncestors(const SupernodeFactorContext<T>&, const Workplace<T>&, \
                                const SupernodeView<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
