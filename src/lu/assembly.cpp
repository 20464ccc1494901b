/*
 * Clears a front's pivot columns and rows, then writes the matrix entries of its own pivots over
 * the zeros. For each pivot it walks the matrix column into `lower` and the symbolic row pattern
 * into `upper`, and the maps turn positions in the whole factor into places in the front.
 */
#include "lu/assembly.h"

#include <algorithm>

namespace norv {

template <Element T>
void AssembleOriginalEntries(const LUFactor<T>& factor, const NorvMatrix<T>& matrix,
                             int diagonalBlock, const LUFront<T>& front, const LUFrontMaps& maps) {
  const LUSymbolicRecord& symbolic = factor.symbolic;
  const int first = symbolic.supernodeStart[front.supernode];
  const int blockEnd = symbolic.diagonalBlockStart[diagonalBlock + 1];

  // Rows before `first` belong to earlier fronts, and those from blockEnd on to the coupling part.
  const auto assembleColumn = [&](int pivot, auto side) {
    ForEachEntryOfColumn(matrix.structure, symbolic.columnOrder[pivot], [&](int64_t entry, int r) {
      const int row = symbolic.rowPosition[r];
      if (row < first || row >= blockEnd) return;
      // The maps are indexed by scalar, not by block. With blocks of 2 and first = 10, pivot 12
      // starts at column 4 of the front, and row 15 is looked up at 30.
      const auto place =
          front.lower.block(maps.rows[row * side], (pivot - first) * side, side, side);
      factor.readBlock(matrix, entry, row, pivot, side,
                       [&](int i, int j, T value) { place(i, j) = value; });
    });
  };
  const auto assembleRow = [&](int pivot, auto side) {
    const EntryRange entries = symbolic.rowPatternOf(pivot);
    for (int64_t q = entries.begin; q < entries.end; ++q) {
      const int column = symbolic.rowPatternColumn[q];
      // `upper` starts right of the candidates, hence the subtraction. Columns of the row pattern
      // must therefore map to places from pivotCount on.
      const auto place = front.upper.block(maps.columns[column * side] - front.pivotCount,
                                           (pivot - first) * side, side, side);
      // `upper` is stored transposed, so i and j change places here.
      factor.readBlock(matrix, symbolic.rowPatternSource[q], pivot, column, side,
                       [&](int i, int j, T value) { place(j, i) = value; });
    }
  };

  // The two parts are adjacent.
  std::fill_n(front.lower.data(), (front.lower.stride() + front.upper.stride()) * front.pivotCount,
              T(0));
  // This must follow the fill, which would otherwise wipe out the entries.
  SpecialiseForOne(factor.blockSize, [&](auto side) {
    for (int pivot = first; pivot < symbolic.supernodeStart[front.supernode + 1]; ++pivot) {
      assembleColumn(pivot, side);
      assembleRow(pivot, side);
    }
  });
}

#define NORV_INSTANTIATE(T, Suffix)                                                    \
  template void AssembleOriginalEntries(const LUFactor<T>&, const NorvMatrix<T>&, int, \
                                        const LUFront<T>&, const LUFrontMaps&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
