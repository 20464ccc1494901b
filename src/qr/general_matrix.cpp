/*
 * Rewrites a stored matrix so that its elements stand explicitly in one plain block pattern, or
 * makes its conjugated transpose. In each case the pattern is built first or alongside, and what
 * it says about the source of each block steers the copying of the values. NormaliseMatrix
 * allocates memory that its result owns and keeps its scratch space to itself.
 * CopyTransposedMatrix carves from the caller's storage instead, so its result is valid only as
 * long as that storage.
 */
#include "qr/general_matrix.h"

#include "core/attributes.h"
#include "core/sparse_matrix.h"
#include "symbolic/qr/general_pattern.h"
#include "symbolic/triangle_expansion.h"

namespace norv {
namespace {

// Calls body(i, j) for each element of a block, column by column.
void ForEachElement(int blockSize, auto body) {
  for (int j = 0; j < blockSize; ++j) {
    for (int i = 0; i < blockSize; ++i) body(i, j);
  }
}

// An ordinary, triangular or unit triangular matrix, with its repeated blocks summed.
template <Element T>
NorvMatrixStructure SelectValues(const NorvMatrix<T>& stored, std::span<T> values, Carver storage,
                                 Carver scratch) {
  const NorvMatrixStructure pattern = PatternOf(stored.structure);
  const NorvMatrixKind kind = pattern.attributes.kind;
  const int b = pattern.blockSize;
  std::ranges::fill(values, T(0));
  // Adding onto zeros is what sums repeated blocks. A diagonal block of a triangular matrix
  // contributes only its stored triangle: with the lower one stored and blocks of size 2, element
  // (0, 1) stays zero.
  const auto add = [&](int64_t source, int64_t target, bool isDiagonal) {
    const bool whole = kind == NorvOrdinary || !isDiagonal;
    ForEachElement(b, [&](int i, int j) {
      if (whole || IsInStoredTriangle(pattern.attributes, i, j))
        BlockAt(values.data(), target, b)(i, j) += BlockAt(stored.values, source, b)(i, j);
    });
  };
  const NorvMatrixStructure general =
      SelectBlocks(pattern, storage, scratch.take<int64_t>(pattern.rowCount), add);

  // The ones go in after the summing, so they replace whatever was stored in their places.
  for (int j = 0; kind == NorvKindUnitTriangular && j < general.columnCount; ++j) {
    const MatrixView<T> diagonal = BlockAt(values.data(), general.columnPointers[j], b);
    for (int i = 0; i < b; ++i) diagonal(i, i) = 1;
  }
  return general;
}

// A symmetric or Hermitian matrix, with both its triangles.
template <Element T>
NorvMatrixStructure ExpandValues(const NorvMatrix<T>& stored, std::span<T> values, Carver storage,
                                 Carver scratch) {
  const NorvMatrixStructure pattern = PatternOf(stored.structure);
  const bool hermitian = stored.structure.attributes.kind == NorvHermitian;
  const int b = pattern.blockSize;
  const auto sources = scratch.take<EntrySource>(GeneralEntryBound(pattern));
  const NorvMatrixStructure general =
      ExpandTrianglePattern(pattern, {}, Diagonal::kKeep, storage, sources);

  // Each block of the expanded pattern has one source and is assigned in full, so the values need
  // no clearing beforehand.
  for (int column = 0; column < general.columnCount; ++column) {
    for (int64_t k = general.columnPointers[column]; k < general.columnPointers[column + 1]; ++k) {
      const MatrixView<T> from = BlockAt(stored.values, sources[k].block(), b);
      const MatrixView<T> to = BlockAt(values.data(), k, b);
      const bool isDiagonal = general.rowIndexArray[k] == column;
      ForEachElement(b, [&](int i, int j) {
        // A diagonal block holds both triangles at once, so the choice falls element by element.
        // With the lower triangle stored and blocks of size 2, element (0, 1) comes from (1, 0).
        // Any other block is mirrored whole or not at all.
        const bool mirrored =
            isDiagonal ? !IsInStoredTriangle(pattern.attributes, i, j) : sources[k].isMirrored();
        to(i, j) = mirrored ? ConjIf(hermitian, from(j, i)) : from(i, j);
      });
    }
  }
  return general;
}

}  // namespace

template <Element T>
std::optional<GeneralMatrix<T>> NormaliseMatrix(const NorvMatrix<T>& stored,
                                                const NorvSymbolicFactorOptions& options) {
  const NorvMatrixStructure pattern = PatternOf(stored.structure);
  const NorvMatrixKind kind = pattern.attributes.kind;
  const bool symmetric = kind == NorvSymmetric;
  const CheckedSize blocks = GeneralEntryBound(pattern);
  // A bound from the stored entries, since the final count is known only once the pattern is
  // built. For example, 10 blocks of size 3 make 90 elements.
  const CheckedSize elements = blocks * pattern.blockSize * pattern.blockSize;

  const CheckedSize bytes = elements * sizeof(T) + blocks * sizeof(int32_t) +
                            CheckedSize(pattern.columnCount) * sizeof(int64_t) +
                            (symmetric ? 88 : 72);
  Allocation memory = AllocateToNormalise(kind, bytes, options);
  if (!memory) return std::nullopt;
  const Allocation scratch =
      AllocateToNormalise(kind, (symmetric ? blocks : pattern.rowCount) * sizeof(int64_t), options);
  if (!scratch) return std::nullopt;

  Carver storage(memory);
  // The values come first. The carver is then passed on by value in its advanced state, so the
  // pattern's arrays follow them in the same allocation.
  const auto values = storage.take<T>(elements);
  const auto fill = symmetric ? ExpandValues<T> : SelectValues<T>;
  // Braces evaluate from left to right, so the matrix is filled before its memory is moved into
  // the result.
  return GeneralMatrix<T>{fill(stored, values, storage, Carver(scratch)), values.data(),
                          std::move(memory)};
}

template <Element T>
GeneralMatrix<T> CopyTransposedMatrix(const GeneralMatrix<T>& matrix, Carver& storage) {
  return SpecialiseForOne(matrix.pattern.blockSize, [&](auto b) {
    // Taken before the pattern is transposed, because `move` writes here while that runs.
    T* const values = storage.take<T>(CheckedSize(EntryCount(matrix.pattern)) * (b * b)).data();
    const auto move = [&](int64_t source, int64_t target) {
      ForEachElement(b, [&](int i, int j) {
        // Transposing the blocks alone is not enough: each is also transposed inside, so with
        // blocks of size 2 element (0, 1) is the conjugate of the source's (1, 0).
        BlockAt(values, target, b)(i, j) = Conj(BlockAt(matrix.values, source, b)(j, i));
      });
    };
    return GeneralMatrix<T>{TransposePattern(matrix.pattern, storage, move), values};
  });
}

// The template bodies are not in the header, so other sources link against these instantiations,
// which must follow any change of signature.
#define NORV_INSTANTIATE(T, Suffix)                                                           \
  template std::optional<GeneralMatrix<T>> NormaliseMatrix(const NorvMatrix<T>&,              \
                                                           const NorvSymbolicFactorOptions&); \
  template GeneralMatrix<T> CopyTransposedMatrix(const GeneralMatrix<T>&, Carver&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
