// The memory that the numeric phase of Cholesky and LDL^T needs, and the blocking that decides it.
#pragma once

#include "symbolic/analysis.h"
#include "symbolic/symmetric/record.h"

#include <cstdint>

namespace norv {

// The edge of the panels in which a supernode updates its ancestors: whole blocks, up to 256.
constexpr int PanelWidth(int blockSize) { return 256 - 256 % blockSize; }

// A large supernode of a Cholesky factor is factored in square tiles of this edge.
inline constexpr int kTileSize = 96;

constexpr bool IsTiled(int rows, int width) { return rows > 2 * kTileSize || width > kTileSize; }

// The tiles that cover `length` rows or columns, at least one.
constexpr int TilesAcross(int length) { return (length - 1) / kTileSize + 1; }

constexpr int64_t TileCount(int rows, int width) {
  return IsTiled(rows, width) ? int64_t{TilesAcross(rows)} * TilesAcross(width) : 0;
}

// Whether the type keeps D apart from L, in two elements for each column.
constexpr bool HasDiagonalPairs(NorvFactorizationType type) {
  return type == NorvFactorizationLDLTBunchKaufman || type == NorvFactorizationLDLTTPP;
}

// The room that the workspace has for the records of a parallel run.
inline constexpr int kSupernodeTaskBytes = 40;
inline constexpr int kSupernodeLockBytes = 1;
inline constexpr int kTileTaskPoolSize = 100;
inline constexpr int kTileTaskBytes = 192;
inline constexpr int kTileVersionBytes = 48;

// Both take a handle with a record.
SizeByPrecision ComputeSymmetricWorkspaceSizes(const NorvOpaqueSymbolicFactorization& symbolic);
SizeByPrecision ComputeSymmetricFactorSizes(const NorvOpaqueSymbolicFactorization& symbolic);

}  // namespace norv
