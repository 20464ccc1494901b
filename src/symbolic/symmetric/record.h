// What the analysis of a symmetric pattern leaves for the Cholesky and LDL^T factorizations.
//
// A supernode is a run of consecutive factor columns that is stored as one dense column-major
// block:
//
//              width
//            +-------+
//            | \     |   its own columns come first in its row list,
//            |   \   |
//   rows     +-------+
//            |       |   then the rows that belong to its ancestors, all in factor order.
//            +-------+
//
// Positions, widths and rows are in scalars. Ignored ones take the last positions and lie in no
// block.
#pragma once

#include "core/handle.h"
#include "symbolic/elimination_tree.h"
#include "symbolic/triangle_expansion.h"

#include <cassert>
#include <cstdint>
#include <span>

namespace norv {

// One stored block of A, and where it is to be added. A block that is stored twice has two.
struct MappedEntry {
  EntrySource source;   // A diagonal block is mirrored when the upper triangle is the stored one.
  int64_t destination;  // The offset in the supernode's block of its first element not ignored.
};

struct SymmetricSymbolicRecord : SymbolicRecordHeader {
  int32_t threadCount = 1;        // The workers that the numeric workspace is sized for.
  int32_t blockColumnCount = 0;   // n
  int32_t scalarColumnCount = 0;  // N
  int32_t supernodeCount = 0;     // S

  // In one allocation with the record.
  int32_t* blockColumnPosition = nullptr;  // n
  int32_t* columnPosition = nullptr;       // N
  int32_t* supernodeParent = nullptr;  // S: a higher number, or kNoNode. The tree is postordered.
  uint8_t* ignoreMask = nullptr;       // N, by matrix index; NULL without an ignore list.

  // In a second allocation, which begins at supernodeStart.
  int32_t* supernodeStart = nullptr;  // S + 1 factor positions.
  int32_t* childStart = nullptr;      // S + 1 offsets into children.
  int32_t* children = nullptr;
  int64_t* rowStart = nullptr;       // S + 1 offsets into rowIndex.
  int32_t* rowIndex = nullptr;       // Matrix indices, not positions.
  int64_t* entryMapStart = nullptr;  // S + 1 offsets into entryMap.
  MappedEntry* entryMap = nullptr;

  uint64_t factorEntryCount = 0;  // The sum of rows x width.
  uint64_t tileCount = 0;         // The sum of TileCount.
  int32_t maxSupernodeWidth = 0;

  // The columns that are not ignored.
  int factoredColumnCount() const { return supernodeStart[supernodeCount]; }

  int widthOf(int s) const { return supernodeStart[checked(s) + 1] - supernodeStart[s]; }

  std::span<const int32_t> rowsOf(int s) const {
    return {rowIndex + rowStart[checked(s)], rowIndex + rowStart[s + 1]};
  }

  // In increasing order.
  std::span<const int32_t> childrenOf(int s) const {
    return {children + childStart[checked(s)], children + childStart[s + 1]};
  }

  // The blocks of A in the supernode's columns, on or below the diagonal in factor order.
  std::span<const MappedEntry> entriesOf(int s) const {
    return {entryMap + entryMapStart[checked(s)], entryMap + entryMapStart[s + 1]};
  }

 private:
  int checked(int s) const {
    assert(0 <= s && s < supernodeCount);
    return s;
  }
};

}  // namespace norv
