/*
 * Builds sparse and dense operands in the library's storage format from plain triplets and dense
 * matrices. Sparse sorts entries into blocks and compresses the columns; its other methods then
 * disturb that order on purpose. Panel surrounds its values with NaN, and value() checks the gaps
 * before it reads the matrix back. The templates are defined here, so the list at the end must
 * instantiate them for each element type.
 */
#include "support/operands.h"

#include <cmath>

namespace norv::test {

template <typename T>
Sparse<T>::Sparse(const Triplets& stored, NorvAttributesFor<T> attributeWord, int side)
    : rowCount(stored.rows / side),
      columnCount(stored.columns / side),
      blockSize(side),
      attributes(attributeWord),
      pointers(columnCount + 1) {
  // The column comes first in the key, so sorting by it gives column order with ascending rows.
  const auto blockOf = [side](const Triplets::Entry& e) {
    return std::pair(e.column / side, e.row / side);
  };
  std::vector<Triplets::Entry> entries = stored.entries;
  std::stable_sort(entries.begin(), entries.end(),
                   [&](auto& a, auto& b) { return blockOf(a) < blockOf(b); });
  for (size_t k = 0; k < entries.size(); ++k) {
    const auto& [i, j, value] = entries[k];
    if (k == 0 || blockOf(entries[k]) != blockOf(entries[k - 1])) {
      // Counts the blocks of each column one place further on, so that the running sum below turns
      // counts into starts: 2, 0 and 1 blocks give 0, 2, 2, 3.
      ++pointers[j / side + 1];
      rows.push_back(i / side);
      values.resize(rows.size() * side * side);
    }
    // Blocks are stored by columns. With side 2, entry (3, 4) belongs to block (1, 2) and lands at
    // offset 0 * 2 + 1 = 1 in it.
    values[((rows.size() - 1) * side + j % side) * side + i % side] += Narrow<T>(value);
  }
  std::partial_sum(pointers.begin(), pointers.end(), pointers.begin());
}

// The block must hold blockSize * blockSize values, stored by columns. The row is not checked.
template <typename T>
void Sparse<T>::appendBlock(int blockRow, int blockColumn, const std::vector<T>& block) {
  const int64_t k = pointers[blockColumn + 1];
  rows.insert(rows.begin() + k, blockRow);
  values.insert(values.begin() + k * blockSize * blockSize, block.begin(), block.end());
  // Every later column now starts one block further on.
  for (int c = blockColumn + 1; c <= columnCount; ++c) ++pointers[c];
}

template <typename T>
void Sparse<T>::shuffleColumns(Random& random) {
  const int64_t area = blockSize * blockSize;
  for (int c = 0; c < columnCount; ++c) {
    for (int64_t k = pointers[c] + 1; k < pointers[c + 1]; ++k) {
      // The range includes k itself, so a block may stay where it is, as an even shuffle requires.
      const int64_t other = pointers[c] + random.integer(0, int(k - pointers[c]));
      std::swap(rows[k], rows[other]);
      for (int64_t e = 0; e < area; ++e) std::swap(values[k * area + e], values[other * area + e]);
    }
  }
}

template <typename T>
Triplets RandomTriplets(int rows, int columns, double perColumn, Random& random) {
  Triplets result = {rows, columns};
  // A fraction rounds up: 2.5 per column in 3 columns makes 8 entries. Positions may repeat.
  for (int k = 0; k < perColumn * columns; ++k) {
    result.entries.push_back(
        {random.integer(0, rows - 1), random.integer(0, columns - 1), random.element<T>()});
  }
  return result;
}

template <typename T>
Panel<T>::Panel(int rows, int columns, Layout layout) {
  const bool transposed = layout == Layout::kTransposed;
  // From here on the sizes are those in storage. A transposed 3 x 2 panel is stored as 2 x 3 with
  // stride 4, which takes 12 values.
  if (transposed) std::swap(rows, columns);
  shape_ = {rows, columns, layout == Layout::kPacked ? rows : rows + 2, {.transposed = transposed}};
  values_.assign(size_t(shape_.columnStride) * columns, T(NAN));
}

template <typename T>
Panel<T>::Panel(const Dense& logical, Layout layout)
    : Panel(logical.rows(), logical.columns(), layout) {
  const Dense stored = shape_.attributes.transposed ? Transpose(logical) : logical;
  for (int j = 0; j < stored.columns(); ++j) {
    for (int i = 0; i < stored.rows(); ++i)
      values_[i + size_t(j) * shape_.columnStride] = Narrow<T>(stored(i, j));
  }
}

template <typename T>
Dense Panel<T>::value() {
  for (int j = 0; j < shape_.columnCount; ++j) {
    for (int i = shape_.rowCount; i < shape_.columnStride; ++i) {
      // Looks at the real part, which works for real and complex elements alike.
      EXPECT_TRUE(std::isnan(std::real(values_[i + size_t(j) * shape_.columnStride])))
          << "the gap after stored column " << j << " was written to";
    }
  }
  return Meaning(matrix());
}

#define NORV_INSTANTIATE(T, Suffix) \
  template struct Sparse<T>;        \
  template class Panel<T>;          \
  template Triplets RandomTriplets<T>(int, int, double, Random&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv::test
