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

enum class Diagonal { kKeep, kDrop };

// Both triangles of `stored`, without what it holds outside its triangle and without rows and
// columns of weight 0. Repeated entries stay repeated, and sorted columns stay sorted.
//
// The result is carved from `storage`: n + 2 column starts, then at most two row indices for each
// stored entry. Unless `entrySource` is empty, it receives the source of each entry of the result.
NorvMatrixStructure ExpandTrianglePattern(const NorvMatrixStructure& stored, Weights weights,
                                          Diagonal diagonal, Carver& storage,
                                          std::span<EntrySource> entrySource = {});

}  // namespace norv
