// Right-looking Cholesky, one column of tiles at a time: factor its diagonal tile, solve for the
// tiles below, update the tiles to the right. A single thread does each of these steps in one
// piece.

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

// C = C - A B^H.
template <Element T>
void UpdateRectangle(ConstMatrixView<T> a, ConstMatrixView<T> b, MatrixView<T> c) {
  dense::Gemm(CblasNoTrans, kAdjoint<T>, -1, a, b, 1, c);
}

// [C1; C2] = [C1; C2] - [L1; L2] L1^H, on and below the diagonal of the square C1.
template <Element T>
void UpdateTrapezoid(ConstMatrixView<T> l, MatrixView<T> c) {
  const auto [l1, l2] = l.splitRows(c.columns());
  const auto [c1, c2] = c.splitRows(c.columns());
  dense::Herk(-1, l1, 1, c1);
  UpdateRectangle(l2, l1, c2);
}

// The last column of tiles may be narrow; its diagonal tile then has more rows than columns.
template <Element T>
class TiledCholesky {
 public:
  TiledCholesky(MatrixView<T> block, SchedulerWorker& worker, TileTaskPool& pool)
      : block_(block),
        rowTiles_(TilesAcross(block.rows())),
        columnTiles_(TilesAcross(block.columns())),
        versions_(pool.takeVersions(TileCount(block.rows(), block.columns()))),
        group_(worker, pool) {}

  bool factor() {
    for (int k = 0; k < columnTiles_ && !failed_; ++k) {
      submitFactor(k);
      for (int i = k + 1; i < rowTiles_; ++i) submitSolve(i, k);
      for (int j = k + 1; j < columnTiles_; ++j) {
        submitDiagonalUpdate(j, k);
        for (int i = j + 1; i < rowTiles_; ++i) submitUpdate(i, j, k);
      }
    }
    return group_.wait() && !failed_;
  }

 private:
  void submitFactor(int k) {
    const auto body = [=, this](SchedulerWorker&) {
      if (!FactorPanel(tile(k, k))) failed_ = true;
    };
    group_.submit(body, {Writes(version(k, k))});
  }

  void submitSolve(int i, int k) {
    const auto body = [=, this](SchedulerWorker&) { SolveBelow(top(k, k), tile(i, k)); };
    group_.submit(body, {Reads(version(k, k)), Writes(version(i, k))});
  }

  void submitDiagonalUpdate(int j, int k) {
    const auto body = [=, this](SchedulerWorker&) { UpdateTrapezoid(tile(j, k), tile(j, j)); };
    group_.submit(body, {Reads(version(j, k)), Writes(version(j, j))});
  }

  void submitUpdate(int i, int j, int k) {
    const auto body = [=, this](SchedulerWorker&) {
      UpdateRectangle(tile(i, k), top(j, k), tile(i, j));
    };
    group_.submit(body, {Reads(version(i, k)), Reads(version(j, k)), Writes(version(i, j))});
  }

  static int extent(int index, int length) {
    return std::min(kTileSize, length - index * kTileSize);
  }

  MatrixView<T> tile(int i, int j) const {
    return block_.block(i * kTileSize, j * kTileSize, extent(i, block_.rows()),
                        extent(j, block_.columns()));
  }

  // The rows of tile (j, k) that lie within A11.
  MatrixView<T> top(int j, int k) const {
    return tile(j, k).rowBlock(0, extent(j, block_.columns()));
  }

  TileVersion& version(int i, int j) const { return versions_[i + size_t(j) * rowTiles_]; }

  const MatrixView<T> block_;
  const int rowTiles_;
  const int columnTiles_;
  const std::span<TileVersion> versions_;
  TileGroup group_;
  std::atomic<bool> failed_ = false;  // Publishes nothing. Tasks already submitted still run.
};

}  // namespace

template <Element T>
bool FactorCholeskyNode(MatrixView<T> block) {
  while (block.columns() > kTileSize) {
    const auto [panel, rest] = block.splitColumns(kTileSize);
    if (!FactorPanel(panel)) return false;
    block = rest.trailing(kTileSize, 0);
    UpdateTrapezoid(panel.trailing(kTileSize, 0), block);
  }
  return FactorPanel(block);
}

template <Element T>
bool FactorCholeskyNode(MatrixView<T> block, SchedulerWorker& worker, TileTaskPool& pool) {
  return TiledCholesky<T>(block, worker, pool).factor();
}

template <Element T>
void UpdateCholeskyDiagonal(ConstMatrixView<T> l, MatrixView<T> c) {
  dense::Herk(-1, l, 0, c);
}

template <Element T>
void UpdateCholeskyOffDiagonal(ConstMatrixView<T> a, ConstMatrixView<T> b, MatrixView<T> c) {
  dense::Gemm(CblasNoTrans, kAdjoint<T>, -1, a, b, 0, c);
}

#define NORV_INSTANTIATE(T, Suffix)                                                    \
  template bool FactorCholeskyNode(MatrixView<T>);                                     \
  template bool FactorCholeskyNode(MatrixView<T>, SchedulerWorker&, TileTaskPool&);    \
  template void UpdateCholeskyDiagonal<T>(MatrixView<const T>, MatrixView<T>);         \
  template void UpdateCholeskyOffDiagonal<T>(MatrixView<const T>, MatrixView<const T>, \
                                             MatrixView<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
