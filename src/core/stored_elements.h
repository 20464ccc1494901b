// The scalars that a sparse matrix stores, one at a time: for work that is done once per matrix.
#pragma once

#include "core/attributes.h"
#include "core/sparse_matrix.h"

namespace norv {

// Calls visit(i, value) for the scalars stored in scalar column j, except those that the kind of A
// ignores. The view plays no part, and a unit diagonal is not supplied.
template <typename T>
void ForEachStoredElement(const NorvMatrix<T>& A, int j, auto visit) {
  const NorvStructureFor<T>& s = A.structure;
  const auto counts = [&](int i) {
    if (s.attributes.kind == NorvOrdinary) return true;
    if (i == j) return s.attributes.kind != NorvKindUnitTriangular;
    return IsInStoredTriangle(s.attributes, i, j);
  };
  const int size = s.blockSize;
  ForEachEntryOfColumn(s, j / size, [&](int64_t k, int blockRow) {
    int i = blockRow * size;
    for (const T value : BlockAt(A.values, k, size).column(j % size)) {
      if (counts(i)) visit(i, value);
      ++i;
    }
  });
}

}  // namespace norv
