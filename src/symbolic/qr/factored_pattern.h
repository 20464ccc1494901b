// Decides what is factored: which rows and columns take part, and which way round.
#pragma once

#include "core/allocation.h"
#include "symbolic/elimination_tree.h"

#include <norv/symbolic.h>

#include <cstdint>
#include <span>

namespace norv {

// The rows, or the columns, of a pattern.
struct PatternSide {
  NorvMatrixStructure lists;  // Column k names the blocks of the other side that block k meets.
  int count;                  // The scalars that are not ignored.

  // Both empty without an ignore list.
  std::span<uint8_t> ignoreMask = {};
  std::span<int32_t> weights = {};

  int blocks() const { return lists.columnCount; }
  int scalars() const { return blocks() * lists.blockSize; }
  bool isIgnored(int scalar) const { return !ignoreMask.empty() && ignoreMask[scalar]; }
};

struct FactoredPattern {
  PatternSide rows;
  PatternSide columns;
  bool storedColumnsAreRows = false;
  Allocation ignoreMemory = {};

  int blockSize() const { return columns.lists.blockSize; }
  NormalPattern normal() const {
    return {columns.lists, rows.lists, rows.weights, columns.weights};
  }

  void transpose() {
    std::swap(rows, columns);
    storedColumnsAreRows = !storedColumnsAreRows;
  }
};

// A general pattern as it is stored, given with its transpose.
FactoredPattern AsStored(const NorvMatrixStructure& pattern, const NorvMatrixStructure& transpose);

// Leaves out what the ignore list names, and then every column and row that has no entries left.
// Without a list it does nothing. Reports a failure.
NorvStatusCode ApplyIgnoreList(FactoredPattern& pattern, const NorvSymbolicFactorOptions& options);

// Reports that the analysis could not get this block.
NorvStatusCode FailAllocation(const Allocation& block, const NorvSymbolicFactorOptions& options);

}  // namespace norv
