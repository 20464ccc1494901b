// Right-looking tiled Cholesky, one column of tiles at a time: factor its diagonal tile, solve for
// the tiles below, update the tiles to the right.

#include "symmetric/engine/cholesky.h"

#include "dense/blas.h"
#include "dense/lapack.h"
#include "symbolic/symmetric/sizes.h"

#include <algorithm>
#include <atomic>

namespace norv {
namespace {

// A21 = A21 L11^-H.
template <Element T>
void SolveBelow(ConstMatrixView<T> l11, MatrixView<T> a21) {
  dense::Trsm(CblasRight, CblasLower, kAdjoint<T>, CblasNonUnit, l11, a21);
}

// Overwrites [A11; A21] with [L11; L21].
template <Element T>
bool FactorPanel(MatrixView<T> panel) {
  const auto [l11, l21] = panel.splitRows(panel.columns());
  if (!dense::Potf2(l11)) return false;
  SolveBelow(l11, l21);
  return true;
}

// The last column of tiles may be narrow; its diagonal tile then has more rows than columns.
template <Element T>
class CholeskyTiles {
 public:
  explicit CholeskyTiles(MatrixView<T> block) : block_(block) {}

  // Names every operation, in an order that they can run in. Gives up if onFactor returns false.
  bool forEachOperation(auto onFactor, auto onSolve, auto onUpdate) const {
    const int rowTiles = TilesAcross(block_.rows());
    const int colTiles = TilesAcross(block_.columns());
    for (int k = 0; k < colTiles; ++k) {
      if (!onFactor(k)) return false;
      for (int i = k + 1; i < rowTiles; ++i) onSolve(i, k);
      for (int j = k + 1; j < colTiles; ++j) {
        for (int i = j; i < rowTiles; ++i) onUpdate(i, j, k);
      }
    }
    return true;
  }

  bool factorCholeskyDiagonalTile(int k) const { return FactorPanel(tile(k, k)); }

  void solveCholeskyPanelTile(int i, int k) const { SolveBelow(top(k, k), tile(i, k)); }

  // A(i, j) = A(i, j) - L(i, k) L(j, k)^H, on and below the diagonal.
  void updateCholeskyTile(int i, int j, int k) const {
    const int triangle = i == j ? tile(j, j).columns() : 0;
    const auto [l1, l2] = tile(i, k).splitRows(triangle);
    const auto [a1, a2] = tile(i, j).splitRows(triangle);
    if (triangle > 0) dense::Herk(-1, l1, 1, a1);
    if (!a2.empty()) dense::Gemm(CblasNoTrans, kAdjoint<T>, -1, l2, top(j, k), 1, a2);
  }

 private:
  MatrixView<T> tile(int i, int j) const {
    const MatrixView<T> rest = block_.trailing(i * kTileSize, j * kTileSize);
    return rest.block(0, 0, std::min(kTileSize, rest.rows()), std::min(kTileSize, rest.columns()));
  }

  // The rows of tile (j, k) that lie within A11.
  MatrixView<T> top(int j, int k) const { return tile(j, k).rowBlock(0, tile(j, j).columns()); }

  MatrixView<T> block_;
};

// Calls add(first, count, beta) for slices of a sum over `depth` columns, with beta = 0 the first
// time and 1 after that. The operands of a slice fit into the cache.
void SumInSlices(int depth, auto add) {
  constexpr int kSlice = 256;
  for (int k = 0; k < depth; k += kSlice) add(k, std::min(kSlice, depth - k), k == 0 ? 0 : 1);
}

}  // namespace

template <Element T>
bool FactorCholeskyNode(MatrixView<T> block) {
  if (!IsTiled(block.rows(), block.columns())) return FactorPanel(block);
  const CholeskyTiles<T> tiles(block);
  return tiles.forEachOperation([&](int k) { return tiles.factorCholeskyDiagonalTile(k); },
                                [&](int i, int k) { tiles.solveCholeskyPanelTile(i, k); },
                                [&](int i, int j, int k) { tiles.updateCholeskyTile(i, j, k); });
}

template <Element T>
bool FactorCholeskyNode(MatrixView<T> block, SchedulerWorker& worker, TileTaskPool& pool) {
  const CholeskyTiles<T> tiles(block);
  const MatrixView<TileVersion> version(pool.takeVersions(TileCount(block.rows(), block.columns())),
                                        TilesAcross(block.rows()), TilesAcross(block.columns()));
  TileGroup group(worker, pool);
  std::atomic<bool> failed = false;  // Publishes nothing. Tasks already submitted still run.

  const auto submitFactor = [&](int k) {
    const auto body = [&, k](SchedulerWorker&) {
      if (!tiles.factorCholeskyDiagonalTile(k)) failed = true;
    };
    group.submitTileTask(body, {Writes(version(k, k))});
    return !failed;
  };
  const auto submitSolve = [&](int i, int k) {
    group.submitTileTask([&, i, k](SchedulerWorker&) { tiles.solveCholeskyPanelTile(i, k); },
                         {Reads(version(k, k)), Writes(version(i, k))});
  };
  const auto submitUpdate = [&](int i, int j, int k) {
    group.submitTileTask([&, i, j, k](SchedulerWorker&) { tiles.updateCholeskyTile(i, j, k); },
                         {Reads(version(i, k)), Reads(version(j, k)), Writes(version(i, j))});
  };
  tiles.forEachOperation(submitFactor, submitSolve, submitUpdate);
  return group.waitTileGroup() && !failed;
}

template <Element T>
void UpdateCholeskyDiagonal(ConstMatrixView<T> l, MatrixView<T> c) {
  SumInSlices(l.columns(), [&](int k, int count, Real<T> beta) {
    dense::Herk(-1, l.columnBlock(k, count), beta, c);
  });
}

template <Element T>
void UpdateCholeskyOffDiagonal(ConstMatrixView<T> a, ConstMatrixView<T> b, MatrixView<T> c) {
  SumInSlices(a.columns(), [&](int k, int count, Real<T> beta) {
    dense::Gemm(CblasNoTrans, kAdjoint<T>, -1, a.columnBlock(k, count), b.columnBlock(k, count),
                beta, c);
  });
}

#define NORV_INSTANTIATE(T, Suffix)                                                    \
  template bool FactorCholeskyNode(MatrixView<T>);                                     \
  template bool FactorCholeskyNode(MatrixView<T>, SchedulerWorker&, TileTaskPool&);    \
  template void UpdateCholeskyDiagonal<T>(MatrixView<const T>, MatrixView<T>);         \
  template void UpdateCholeskyOffDiagonal<T>(MatrixView<const T>, MatrixView<const T>, \
                                             MatrixView<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
