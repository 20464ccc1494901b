// One pass over the stored columns serves every kind and view. A stored element a(i, j) can act
//
//   as it lies:   y(i) += a x(j)     a scatter down the column;
//   mirrored:     y(j) += a x(i)     a sum along the column, kept in a register.
//
// A plain view needs the first, a transposed view the second, and a symmetric matrix both.
//
// A triangle is walked from its narrow end. Then no scatter has reached y(j) before column j does,
// so y needs no clearing, and the sum of one column never waits for the scatter of the one before.

#include "core/sparse_product.h"

#include "core/attributes.h"
#include "core/dense_operand.h"
#include "core/sparse_matrix.h"

namespace norv {
namespace {

enum class Terms { kDirect, kMirrored, kBoth };

// Which of the stored elements are conjugated on their way into the product.
struct Conjugation {
  bool direct;
  bool mirrored;
  bool diagonal;
};

template <typename Attributes>
Conjugation ConjugationOf(Attributes attributes) {
  if (attributes.kind == NorvHermitian) {
    const bool transposed = IsPlainComplexTranspose(attributes);
    return {.direct = transposed, .mirrored = !transposed, .diagonal = false};
  }
  const bool all = IsConjugated(attributes);
  return {all, all, all};
}

struct Range {
  int first;
  int end;

  bool contains(int i) const { return uint32_t(i) - uint32_t(first) < uint32_t(end - first); }
};

// The indices below `count` that lie strictly on the stored side of a diagonal position.
Range StrictTriangle(bool lower, int diagonal, int count) {
  return lower ? Range{diagonal + 1, count} : Range{0, diagonal};
}

// One packed vector, with the interface of an OperandView but nothing to look up at run time.
template <typename T>
struct PackedVector {
  T* data;

  static constexpr int columns() { return 1; }
  T& operator()(int i, int) const { return data[i]; }
};

// How many stored blocks ahead of their use the arrays are fetched.
constexpr int64_t kLookAhead = 256;

// The index may lie outside the array, so its address is not formed as a pointer.
template <typename T>
void Prefetch(const T* array, int64_t index) {
  __builtin_prefetch(
      reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(array) + index * sizeof(T)));
}

template <Terms kTerms, bool kTriangle, Element T, typename Operand>
[[gnu::noinline]] void Product(bool addTo, T alpha, NorvMatrix<T> A, auto blockSize, Operand x,
                               Operand y) {
  const NorvStructureFor<T>& pattern = A.structure;
  const bool lower = pattern.attributes.lowerTriangle;
  const bool unitDiagonal =
      kTerms != Terms::kBoth && pattern.attributes.kind == NorvKindUnitTriangular;
  const Conjugation conjugate = ConjugationOf(pattern.attributes);

  // Everything that scalar column jj of block column c adds to right-hand side `rhs`.
  const auto addColumn = [&](int c, int jj, int rhs) {
    const int j = c * blockSize + jj;
    const T xj = kTerms != Terms::kMirrored || kTriangle ? x(j, rhs) : T(0);
    const T scaledX = alpha * xj;
    T sum = unitDiagonal ? xj : T(0);
    const auto addRows = [&](int r, const T* column, Range rows) {
      for (int ii = rows.first; ii < rows.end; ++ii) {
        const int i = r * blockSize + ii;
        const T a = column[ii];
        if (kTerms != Terms::kMirrored) y(i, rhs) += ConjIf(conjugate.direct, a) * scaledX;
        if (kTerms != Terms::kDirect) sum += ConjIf(conjugate.mirrored, a) * x(i, rhs);
      }
    };
    const Range wholeBlocks =
        kTriangle ? StrictTriangle(lower, c, pattern.rowCount) : Range{0, pattern.rowCount};
    for (int64_t k = pattern.columnPointers[c]; k < pattern.columnPointers[c + 1]; ++k) {
      const int r = pattern.rowIndexArray[k];
      const T* column = A.values + (k * blockSize + jj) * blockSize;
      if (wholeBlocks.contains(r)) [[likely]] {
        addRows(r, column, {0, blockSize});
      } else if (kTriangle && r == c) {
        addRows(r, column, StrictTriangle(lower, jj, blockSize));
        if (!unitDiagonal) sum += ConjIf(conjugate.diagonal, column[jj]) * xj;
      }
    }
    if (kTerms != Terms::kDirect || kTriangle) y(j, rhs) = (addTo ? y(j, rhs) : T(0)) + alpha * sum;
  };

  const bool backwards = kTriangle && lower;
  const int direction = backwards ? -1 : 1;
  int c = backwards ? pattern.columnCount - 1 : 0;
  for (int left = pattern.columnCount; left > 0; --left, c += direction) {
    Prefetch(A.values,
             (pattern.columnPointers[c] + direction * kLookAhead) * blockSize * blockSize);
    Prefetch(pattern.rowIndexArray, pattern.columnPointers[c] + direction * kLookAhead);
    for (int rhs = 0; rhs < y.columns(); ++rhs) {
      for (int jj = 0; jj < blockSize; ++jj) addColumn(c, backwards ? blockSize - 1 - jj : jj, rhs);
    }
  }
}

template <Element T, typename Operand>
void ProductByKind(bool addTo, T alpha, const NorvMatrix<T>& A, auto blockSize, Operand x,
                   Operand y) {
  const NorvAttributesFor<T> attributes = A.structure.attributes;
  if (attributes.kind == NorvSymmetric || attributes.kind == NorvHermitian) {
    Product<Terms::kBoth, true>(addTo, alpha, A, blockSize, x, y);
  } else if (attributes.kind == NorvOrdinary && attributes.transposed) {
    Product<Terms::kMirrored, false>(addTo, alpha, A, blockSize, x, y);
  } else if (attributes.kind == NorvOrdinary) {
    Product<Terms::kDirect, false>(addTo, alpha, A, blockSize, x, y);
  } else if (attributes.transposed) {
    Product<Terms::kMirrored, true>(addTo, alpha, A, blockSize, x, y);
  } else {
    Product<Terms::kDirect, true>(addTo, alpha, A, blockSize, x, y);
  }
}

template <Element T>
bool IsPackedVector(const DenseMatrix<T>& m) {
  return ShapeOf(m).columns == 1 && (!m.attributes.transposed || m.columnStride == 1);
}

}  // namespace

template <Element T>
void SparseProduct(bool addTo, T alpha, const NorvMatrix<T>& A, const DenseMatrix<T>& X,
                   const DenseMatrix<T>& Y) {
  const bool onlyScatters =
      A.structure.attributes.kind == NorvOrdinary && !A.structure.attributes.transposed;
  if (!addTo && onlyScatters) StoredView(LeadingRows(Y, LogicalShape(A.structure).rows)).fill(0);
  SpecialiseForOne(A.structure.blockSize, [&](auto blockSize) {
    if (IsPackedVector(X) && IsPackedVector(Y)) {
      ProductByKind(addTo, alpha, A, blockSize, PackedVector<T>{X.values},
                    PackedVector<T>{Y.values});
    } else {
      ProductByKind(addTo, alpha, A, blockSize, OperandView(X), OperandView(Y));
    }
  });
}

#define NORV_INSTANTIATE(T, Suffix)                                                 \
  template void SparseProduct(bool, T, const NorvMatrix<T>&, const DenseMatrix<T>&, \
                              const DenseMatrix<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
