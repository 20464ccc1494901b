// Matrices and memory to hand to the library, built without its help.
#pragma once

#include "support/elements.h"
#include "support/reference.h"

#include <norv/matrix.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

namespace norv::test {

// A sparse matrix that owns its arrays, which tests may edit.
template <typename T>
struct Sparse {
  // Stores just the entries given, whatever the attributes say. Entries that fall into one block
  // are summed, the rest of a block is zero, and the rows of a column ascend.
  explicit Sparse(const Triplets& stored, NorvAttributesFor<T> attributeWord = {}, int side = 1);

  NorvMatrix<T> matrix() {
    return {{rowCount, columnCount, pointers.data(), rows.data(), attributes, uint8_t(blockSize)},
            values.data()};
  }

  // Stores a further block at the end of a column: a repeat, say, or a row outside the matrix.
  void appendBlock(int blockRow, int blockColumn, const std::vector<T>& block);

  // Puts the blocks of each column into a random order.
  void shuffleColumns(Random& random);

  int rowCount;
  int columnCount;
  int blockSize;
  NorvAttributesFor<T> attributes;
  std::vector<int64_t> pointers;
  std::vector<int32_t> rows;
  std::vector<T> values;
};

// About perColumn entries in each column, at random rows.
template <typename T>
Triplets RandomTriplets(int rows, int columns, double perColumn, Random& random);

// The kind that the symmetric factorizations take.
template <typename T>
inline constexpr NorvMatrixKind kSelfAdjoint = NorvIsComplex<T> ? NorvHermitian : NorvSymmetric;

// What a matrix or a factorization is viewed as. For real elements kAdjoint is kTranspose.
enum class View { kPlain, kTranspose, kAdjoint };
inline constexpr View kViews[] = {View::kPlain, View::kTranspose, View::kAdjoint};

template <typename Matrix>
Matrix Viewed(const Matrix& a, View view) {
  return view == View::kPlain ? a : view == View::kTranspose ? Transpose(a) : Adjoint(a);
}

template <typename T>
NorvMatrix<T> Viewed(const NorvMatrix<T>& a, View view) {
  NorvMatrix<T> result = a;
  result.structure.attributes.transposed = view != View::kPlain;
  if constexpr (NorvIsComplex<T>)
    result.structure.attributes.conjugateTransposed = view == View::kAdjoint;
  return result;
}

// How a dense operand lies in memory. All but the first leave a gap after each stored column.
enum class Layout { kPacked, kStrided, kTransposed };
inline constexpr Layout kLayouts[] = {Layout::kPacked, Layout::kStrided, Layout::kTransposed};

// A dense operand that owns its array. The gaps hold NaN, so that reading them shows.
template <typename T>
class Panel {
 public:
  explicit Panel(const Dense& logical, Layout layout = Layout::kPacked);

  // An output: all NaN.
  Panel(int rows, int columns, Layout layout = Layout::kPacked);

  DenseMatrix<T> matrix() {
    DenseMatrix<T> result = shape_;
    result.values = values_.data();
    return result;
  }
  DenseVector<T> vector() {
    return {int32_t(values_.size()), values_.data()};
  }  // One packed column.

  // The logical matrix. Fails the test if a gap has been written to.
  Dense value();

 private:
  DenseMatrix<T> shape_;
  std::vector<T> values_;
};

// Caller's storage or workspace: exactly the bytes asked for, every one 0xff, which reads as NaN or
// -1.
class Buffer {
 public:
  explicit Buffer(size_t bytes) : bytes_(std::max<size_t>(bytes, 1), std::byte{0xff}) {}
  void* data() { return bytes_.data(); }

 private:
  std::vector<std::byte> bytes_;
};

}  // namespace norv::test
