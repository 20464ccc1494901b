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
#include "core/index_range.h"
#include "core/sparse_matrix.h"
#include "platform/instruction_set.h"
#include "platform/prefetch.h"

namespace norv {
namespace {

enum class Terms { kDirect, kMirrored, kBoth };
enum class Stored { kAll, kLower, kUpper };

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

// The indices below `count` that lie strictly on the stored side of a diagonal position.
IndexRange StrictTriangle(bool lower, int diagonal, int count) {
  return lower ? IndexRange{diagonal + 1, count} : IndexRange{0, diagonal};
}

// One packed vector, with the interface of an OperandView but nothing to look up at run time.
template <typename T>
struct PackedVector {
  T* data;

  static constexpr int columns() { return 1; }
  T& operator()(int i, int) const { return data[i]; }
};

// Everything that one scalar column of A adds to one right-hand side. Alpha goes into each term, so
// that where there is none, y is untouched even by an infinite alpha.
template <Terms kTerms, Stored kStored, Element T, typename BlockSize, typename Operand>
struct ColumnProduct {
  static constexpr bool kTriangle = kStored != Stored::kAll;
  static constexpr bool kLower = kStored == Stored::kLower;
  static constexpr bool kScatters = kTerms != Terms::kMirrored;
  static constexpr bool kMirrors = kTerms != Terms::kDirect;

  // Scalar column jj of block column c.
  void add(int c, int jj, int rhs) const {
    const int j = c * blockSize + jj;
    const T scaledX = kScatters || kTriangle ? alpha * x(j, rhs) : T(0);
    const bool sums = kMirrors || kTriangle;
    Column column = {c, jj, rhs, scaledX, sums && addTo ? y(j, rhs) : T(0)};
    if (hasUnitDiagonal()) column.sum += scaledX;
    addBlocks(column);
    if (sums) y(j, rhs) = column.sum;
  }

  struct Column {
    int c;
    int jj;
    int rhs;
    T scaledX;
    T sum;
  };

  bool hasUnitDiagonal() const {
    return kTerms != Terms::kBoth && A.structure.attributes.kind == NorvKindUnitTriangular;
  }

  T element(int64_t k, int ii, int jj) const {
    return A.values[(k * blockSize + jj) * blockSize + ii];
  }

  void addRows(Column& column, int r, int64_t k, IndexRange rows) const {
    for (int ii = rows.begin; ii < rows.end; ++ii) {
      const int i = r * blockSize + ii;
      const T a = element(k, ii, column.jj);
      if (kScatters) y(i, column.rhs) += ConjIf(conjugate.direct, a) * column.scaledX;
      if (kMirrors) column.sum += ConjIf(conjugate.mirrored, a) * alpha * x(i, column.rhs);
    }
  }

  void addDiagonalBlock(Column& column, int64_t k) const {
    addRows(column, column.c, k, StrictTriangle(kLower, column.jj, blockSize));
    if (hasUnitDiagonal()) return;
    column.sum += ConjIf(conjugate.diagonal, element(k, column.jj, column.jj)) * column.scaledX;
  }

  void addBlocks(Column& column) const {
    const NorvStructureFor<T>& pattern = A.structure;
    const int c = column.c;
    int64_t k = pattern.columnPointers[c];
    int64_t end = pattern.columnPointers[c + 1];
    // In a sorted column the diagonal block lies at one end, where it need not disturb the loop.
    if (kTriangle && k < end && pattern.rowIndexArray[kLower ? k : end - 1] == c) [[likely]] {
      addDiagonalBlock(column, kLower ? k++ : --end);
    }
    const IndexRange wholeBlocks =
        kTriangle ? StrictTriangle(kLower, c, pattern.rowCount) : IndexRange{0, pattern.rowCount};
    for (; k < end; ++k) {
      const int r = pattern.rowIndexArray[k];
      if (wholeBlocks.contains(r)) [[likely]] {
        addRows(column, r, k, {0, blockSize});
      } else if (kTriangle && r == c) {
        addDiagonalBlock(column, k);
      }
    }
  }

  bool addTo;
  T alpha;
  NorvMatrix<T> A;
  BlockSize blockSize;
  Operand x;
  Operand y;
  Conjugation conjugate = ConjugationOf(A.structure.attributes);
};

// How many stored blocks ahead of their use the arrays are fetched.
constexpr int64_t kLookAhead = 256;

template <Terms kTerms, Stored kStored, Element T, typename BlockSize, typename Operand>
NORV_FLATTEN void Product(bool addTo, T alpha, NorvMatrix<T> A, BlockSize blockSize, Operand x,
                          Operand y) {
  constexpr bool kLower = kStored == Stored::kLower;
  const NorvStructureFor<T>& pattern = A.structure;
  const ColumnProduct<kTerms, kStored, T, BlockSize, Operand> columns = {addTo,     alpha, A,
                                                                         blockSize, x,     y};
  for (int done = 0; done < pattern.columnCount; ++done) {
    const int c = kLower ? pattern.columnCount - 1 - done : done;
    const int64_t ahead = pattern.columnPointers[c] + (kLower ? -kLookAhead : kLookAhead);
    platform::PrefetchElement(A.values, ahead * blockSize * blockSize);
    platform::PrefetchElement(pattern.rowIndexArray, ahead);
    for (int rhs = 0; rhs < y.columns(); ++rhs) {
      for (int jj = 0; jj < blockSize; ++jj) columns.add(c, kLower ? blockSize - 1 - jj : jj, rhs);
    }
  }
}

// Each variant is a function of its own, with all the registers to itself. The common case, one
// vector and block size 1, is worth compiling for fused multiply-add too.
template <Terms kTerms, Stored kStored, Element T, typename BlockSize, typename Operand>
[[gnu::noinline]] void RunProduct(bool addTo, T alpha, NorvMatrix<T> A, BlockSize blockSize,
                                  Operand x, Operand y) {
  const auto product = [&](auto...) { Product<kTerms, kStored>(addTo, alpha, A, blockSize, x, y); };
  if constexpr (std::same_as<Operand, PackedVector<T>> && !std::same_as<BlockSize, int>) {
    platform::WithWidestVectors(product);
  } else {
    product();
  }
}

template <Stored kStored>
void ProductByTerms(auto attributes, auto... arguments) {
  if constexpr (kStored != Stored::kAll) {
    if (IsMirrored(attributes.kind)) return RunProduct<Terms::kBoth, kStored>(arguments...);
  }
  if (attributes.transposed) return RunProduct<Terms::kMirrored, kStored>(arguments...);
  RunProduct<Terms::kDirect, kStored>(arguments...);
}

void ProductByKind(auto attributes, auto... arguments) {
  if (attributes.kind == NorvOrdinary)
    return ProductByTerms<Stored::kAll>(attributes, arguments...);
  if (attributes.lowerTriangle) return ProductByTerms<Stored::kLower>(attributes, arguments...);
  ProductByTerms<Stored::kUpper>(attributes, arguments...);
}

template <Element T>
bool IsPackedVector(const DenseMatrix<T>& m) {
  return ShapeOf(m).columns == 1 && (!m.attributes.transposed || m.columnStride == 1);
}

}  // namespace

template <Element T>
void SparseProduct(bool addTo, T alpha, const NorvMatrix<T>& A, const DenseMatrix<T>& X,
                   const DenseMatrix<T>& Y) {
  const NorvAttributesFor<T> attributes = A.structure.attributes;
  const bool onlyScatters = attributes.kind == NorvOrdinary && !attributes.transposed;
  if (!addTo && onlyScatters) StoredView(LeadingRows(Y, LogicalShape(A.structure).rows)).fill(0);
  SpecialiseForOne(A.structure.blockSize, [&](auto blockSize) {
    if (IsPackedVector(X) && IsPackedVector(Y)) {
      ProductByKind(attributes, addTo, alpha, A, blockSize, PackedVector<T>{X.values},
                    PackedVector<T>{Y.values});
    } else {
      ProductByKind(attributes, addTo, alpha, A, blockSize, OperandView(X), OperandView(Y));
    }
  });
}

#define NORV_INSTANTIATE(T, Suffix)                                                 \
  template void SparseProduct(bool, T, const NorvMatrix<T>&, const DenseMatrix<T>&, \
                              const DenseMatrix<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
