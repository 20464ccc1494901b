// From one stored triangle of a symmetric pattern to the whole pattern.
#pragma once

#include "core/carver.h"
#include "symbolic/weights.h"

#include <norv/matrix.h>

#include <cstdint>
#include <span>

namespace norv {

// Where a block of the whole matrix is found: in a stored block, either as it lies or mirrored
// (transposed, and conjugated if the matrix is Hermitian).
class EntrySource {
 public:
  EntrySource() = default;
  static EntrySource AsStored(int64_t block) { return EntrySource(block + 1); }
  static EntrySource Mirrored(int64_t block) { return EntrySource(~block); }

  bool isMirrored() const { return code_ < 0; }
  int64_t block() const { return isMirrored() ? ~code_ : code_ - 1; }

 private:
  explicit EntrySource(int64_t code) : code_(code) {}

  int64_t code_;
};

// Calls visit(row, column, k) for each stored block k that lies in the stored triangle, diagonal
// included, and in no row or column of weight 0.
template <typename Visit>
void ForEachTriangleEntry(const NorvMatrixStructure& stored, Weights weights, Visit&& visit) {
  const int n = stored.columnCount;
  const bool lower = stored.attributes.lowerTriangle;
  for (int j = 0; j < n; ++j) {
    if (weights[j] == 0) continue;
    const int firstRow = lower ? j : 0;
    const int lastRow = lower ? n - 1 : j;
    const int64_t end = stored.columnPointers[j + 1];
    for (int64_t k = stored.columnPointers[j]; k < end; ++k) {
      const int i = stored.rowIndexArray[k];
      if (firstRow <= i && i <= lastRow && weights[i] != 0) visit(i, j, k);
    }
  }
}

enum class Diagonal { kKeep, kDrop };

// Those entries and their mirror images. Repeated entries stay repeated, and sorted columns stay
// sorted.
//
// The result is carved from `storage`: n + 2 column starts, then at most two row indices for each
// stored entry. Unless `entrySource` is empty, it receives the source of each entry of the result.
NorvMatrixStructure ExpandTrianglePattern(const NorvMatrixStructure& stored, Weights weights,
                                          Diagonal diagonal, Carver& storage,
                                          std::span<EntrySource> entrySource = {});

}  // namespace norv
