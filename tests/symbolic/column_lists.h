// Patterns written as the list of rows of each column, and their fill found by brute force.
#pragma once

#include <norv/matrix.h>

#include <cstdint>
#include <set>
#include <vector>
#include "support/elements.h"

namespace norv::test {

using ColumnLists = std::vector<Indices>;

// The compressed form, with its arrays. It holds the rows of each column just as given: in any
// order, repeated or outside the matrix.
class CompressedPattern {
 public:
  CompressedPattern(const ColumnLists& columns, int rowCount) : rowCount_(rowCount) {
    for (const Indices& column : columns) {
      rows_.insert(rows_.end(), column.begin(), column.end());
      pointers_.push_back(int64_t(rows_.size()));
    }
  }

  explicit CompressedPattern(const ColumnLists& square)
      : CompressedPattern(square, int(square.size())) {}

  int64_t entryCount() const { return pointers_.back(); }

  NorvMatrixStructure structure(NorvAttributes_t attributes = {}, int blockSize = 1) {
    return {rowCount_,        int32_t(pointers_.size() - 1),
            pointers_.data(), rows_.data(),
            attributes,       uint8_t(blockSize)};
  }

 private:
  int rowCount_;
  std::vector<int64_t> pointers_ = {0};
  Indices rows_;
};

// Turns the rows of each column of a lower triangle into those of its Cholesky factor.
inline void FillIn(std::vector<std::set<int>>& columns) {
  for (int k = 0; k < int(columns.size()); ++k) {
    columns[k].insert(k);
    const auto below = columns[k].upper_bound(k);
    if (below != columns[k].end()) columns[*below].insert(below, columns[k].end());
  }
}

}  // namespace norv::test
