/*
 * Walks the mapped entries of one supernode and adds each matrix block, scalar by scalar, to the
 * supernode's block. The symbolic record fixes the source and destination of each entry
 * beforehand, so nothing is searched for here.
 */
#include "symmetric/engine/assemble.h"

#include "core/attributes.h"
#include "core/sparse_matrix.h"

namespace norv {

template <Element T>
void AssembleMatrixEntries(const SymmetricFactor<T>& factor, const NorvMatrix<T>& matrix, int s) {
  const MatrixView<T> values = factor.laidOutNode(s).values();
  const std::span<const int32_t> rowList = factor.symbolic.rowsOf(s);
  const std::span<const Real<T>> scaling = factor.storage.scaling;
  const auto isIgnored = [mask = factor.symbolic.ignoreMask](int i) { return mask && mask[i]; };

  // The plain transpose of a Hermitian matrix is its conjugate.
  const bool conjugated = IsPlainComplexTranspose(matrix.structure.attributes);

  SpecialiseForOne(matrix.structure.blockSize, [&](auto blockSize) {
    // A destination counts down the columns of `values`: with 10 rows, 23 is row 3 of column 2.
    for (const MappedEntry& entry : factor.symbolic.entriesOf(s)) {
      const MatrixView<T> source = BlockAt(matrix.values, entry.source.block(), blockSize);
      const bool mirrored = entry.source.isMirrored();
      const int topRow = int(entry.destination % values.rows());
      int column = int(entry.destination / values.rows());

      // The matrix indices at which the block starts. What is ignored takes no place in `values`.
      const int i0 = rowList[topRow] / blockSize * blockSize;
      // The list may start inside a block, hence the rounding: with blocks of 3 and index 6
      // ignored it holds 7, and 7 / 3 * 3 = 6.
      const int j0 = rowList[column] / blockSize * blockSize;
      for (int j = 0; j < blockSize; ++j) {
        if (isIgnored(j0 + j)) continue;
        for (int i = 0, row = topRow; i < blockSize; ++i) {
          if (isIgnored(i0 + i)) continue;
          // Mirroring and a plain transpose each conjugate, so together they cancel.
          const T a = ConjIf(mirrored != conjugated, mirrored ? source(j, i) : source(i, j));
          // Adding makes repeated entries sum up.
          values(row++, column) += scaling.empty() ? a : scaling[i0 + i] * a * scaling[j0 + j];
        }
        ++column;
      }
    }
  });
}

#define NORV_INSTANTIATE(T, Suffix) \
  template void AssembleMatrixEntries(const SymmetricFactor<T>&, const NorvMatrix<T>&, int);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
