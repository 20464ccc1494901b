#include "symbolic/symmetric/supernodes.h"

#include "core/sparse_matrix.h"
#include "symbolic/supernode_forest.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include "symbolic/cost_model.h"

namespace norv {
namespace {

struct BlockIndex {
  int32_t row;
  int32_t column;
};

// A model of the time that a supernode takes: its flops at the speed that its width allows, a fixed
// overhead, and the traffic of its update. The precision of each operation decides close calls.
float SupernodeCost(int unit, int32_t rows, int32_t width) {
  const int64_t columns = int64_t{width} * unit;
  const float k = float(columns);
  const float below = float(int64_t{rows - width} * unit);
  const double solve = float(columns + 1) * (k * below);
  const double factor = k * k * k;
  const double update = below * below * k;
  const float flops = float(solve / 2 + factor / 3 + update / 2);
  return flops / KernelEfficiency(columns) + kFrontOverhead + kPassingCost * below * below;
}

}  // namespace

std::span<const int32_t> FormSupernodes(const BlockPattern& pattern, bool amalgamate,
                                        std::span<int32_t> parent, std::span<int32_t> count,
                                        std::span<int32_t> starts, Carver work) {
  SupernodeForest forest(pattern.weights, pattern.ordering, parent, count, work);
  forest.mergeWhere([&](int child, int k) { return forest.fitsExactly(child, k); });
  if (amalgamate) {
    const int unit = pattern.weights.unit(pattern.stored.blockSize);
    const auto costWith = [&](int k, int32_t moreColumns) {
      return SupernodeCost(unit, forest.count(k) + moreColumns, forest.width(k) + moreColumns);
    };
    forest.mergeWhere([&](int child, int k) {
      return costWith(child, 0) + costWith(k, 0) > costWith(k, forest.width(child));
    });
  }
  return starts.first(forest.renumber(starts) + 1);
}

// Row i of the factor lies in the supernodes on the paths from its entries in A up to its own.
// Going through the rows in factor order leaves every list sorted.
void BuildSupernodeRowLists(const BlockPattern& pattern, std::span<const int32_t> blockStarts,
                            SymmetricSymbolicRecord& record, Carver work) {
  // All that a step up the tree needs, in one place.
  struct Progress {
    int64_t end;           // Of the list so far.
    int32_t lastPosition;  // Of the block row listed last.
    int32_t parent;
  };
  const auto progress = work.take<Progress>(record.supernodeCount);
  for (int s = 0; s < record.supernodeCount; ++s) {
    progress[s] = {record.rowStart[s], -1, record.supernodeParent[s]};
  }
  const auto supernodeOf = work.take<int32_t>(record.blockColumnCount);
  std::ranges::fill(supernodeOf, record.supernodeCount);  // Later than any, until it is reached.

  SpecialiseForOne(pattern.stored.blockSize, [&](auto blockSize) {
    const auto append = [&](int s, int block, int position) {
      progress[s].lastPosition = position;
      for (int row = block * blockSize; row < (block + 1) * blockSize; ++row) {
        if (record.ignoreMask && record.ignoreMask[row]) continue;
        assert(progress[s].end < record.rowStart[s + 1]);
        record.rowIndex[progress[s].end++] = row;
      }
    };
    for (int own = 0; own < record.supernodeCount; ++own) {
      for (int position = blockStarts[own]; position < blockStarts[own + 1]; ++position) {
        const int block = pattern.ordering.order[position];
        supernodeOf[block] = own;
        append(own, block, position);
        for (const int column : RowsInSweep(pattern.full, pattern.ordering.order, position)) {
          for (int s = supernodeOf[column]; s < own && progress[s].lastPosition != position;
               s = progress[s].parent) {
            append(s, block, position);
          }
        }
      }
    }
  });
}

// The entries are first sorted into their supernodes, in one sweep over the stored arrays. Until
// the local rows of a supernode are at hand, a destination holds the block row and block column.
void BuildEntryMap(const BlockPattern& pattern, std::span<const int32_t> blockStarts,
                   SymmetricSymbolicRecord& record, Carver work) {
  const int supernodes = record.supernodeCount;
  const auto position = pattern.ordering.position;
  const auto supernodeAt = work.take<int32_t>(record.blockColumnCount);
  const auto localRow = work.take<int32_t>(record.blockColumnCount);
  const std::span starts(record.entryMapStart, supernodes + size_t{1});
  const std::span entryMap(record.entryMap, EntryCount(pattern.stored));
  for (int s = 0; s < supernodes; ++s) {
    for (int p = blockStarts[s]; p < blockStarts[s + 1]; ++p) supernodeAt[p] = s;
  }

  std::ranges::fill(starts, 0);
  ForEachTriangleEntry(pattern.stored, pattern.weights, [&](int i, int j, int64_t) {
    ++starts[supernodeAt[std::min(position[i], position[j])] + 1];
  });
  std::exclusive_scan(starts.begin(), starts.end(), starts.begin(), int64_t{0});
  const bool upper = !pattern.stored.attributes.lowerTriangle;
  ForEachTriangleEntry(pattern.stored, pattern.weights, [&](int i, int j, int64_t k) {
    const bool mirrored = i == j ? upper : position[i] < position[j];
    if (mirrored) std::swap(i, j);
    entryMap[starts[supernodeAt[position[j]] + 1]++] = {
        mirrored ? EntrySource::Mirrored(k) : EntrySource::AsStored(k),
        std::bit_cast<int64_t>(BlockIndex{i, j})};
  });

  for (int s = 0; s < supernodes; ++s) {
    const auto rows = record.rowsOf(s);
    SpecialiseForOne(pattern.stored.blockSize, [&](auto blockSize) {
      // Backwards, so that each block row is left with its first scalar row.
      for (int r = int(rows.size()) - 1; r >= 0; --r) localRow[rows[r] / blockSize] = r;
    });
    for (MappedEntry& entry : entryMap.subspan(starts[s], starts[s + 1] - starts[s])) {
      const auto [row, column] = std::bit_cast<BlockIndex>(entry.destination);
      entry.destination = localRow[row] + localRow[column] * std::ssize(rows);
    }
  }
}

}  // namespace norv
