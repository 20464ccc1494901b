// Reading and changing attribute words, the same way for the real and the complex layout.
#pragma once

#include "core/error_frame.h"

#include <norv/matrix.h>

#include <bit>
#include <concepts>
#include <cstdint>

namespace norv {

// Whether the object stands for the conjugate transpose, rather than the plain one or itself.
inline bool IsConjugated(NorvAttributes_t) { return false; }
inline bool IsConjugated(NorvComplexAttributes_t a) {
  return a.transposed && a.conjugateTransposed;
}

// Whether a complex object is transposed without being conjugated. For a real one the transpose is
// the adjoint, so this is never true.
inline bool IsPlainComplexTranspose(NorvAttributes_t) { return false; }
inline bool IsPlainComplexTranspose(NorvComplexAttributes_t a) {
  return a.transposed && !a.conjugateTransposed;
}

// Whether each stored element off the diagonal stands for its mirror image too.
inline bool IsMirrored(NorvMatrixKind kind) {
  return kind == NorvSymmetric || kind == NorvHermitian;
}

// Whether position (i, j) lies in the triangle that the attributes name, its diagonal included.
template <typename Attributes>
bool IsInStoredTriangle(Attributes attributes, int i, int j) {
  return attributes.lowerTriangle ? i >= j : i <= j;
}

// The word in another layout, keeping the bits that both have: transposed, lowerTriangle, the low
// two bits of the kind and allocatedByLibrary.
template <typename To, typename From>
To SharedAttributes(From attributes) {
  return std::bit_cast<To>(std::bit_cast<uint32_t>(attributes) & 0x800f);
}

// The same arrays under an attribute word of another layout.
template <typename To, typename From>
NorvBasicStructure<To> SharedStructure(const NorvBasicStructure<From>& s) {
  return {s.rowCount,
          s.columnCount,
          s.columnPointers,
          s.rowIndexArray,
          SharedAttributes<To>(s.attributes),
          s.blockSize};
}

// The pattern as the analyses take it, which are written once, for the real layout.
template <typename Attributes>
NorvMatrixStructure PatternOf(const NorvBasicStructure<Attributes>& structure) {
  return SharedStructure<NorvAttributes_t>(structure);
}

// The word of the transposed view of a matrix, factor or subfactor, as `noun` calls it. No word can
// say "conjugated but not transposed", so a view that would need that stops the process.
template <typename Attributes>
Attributes Transposed(Attributes a, const char* noun) {
  if (IsConjugated(a)) Stop("Cannot transpose %s marked as conjugate transposed\n", noun);
  if constexpr (std::same_as<Attributes, NorvComplexAttributes_t>) a.conjugateTransposed = false;
  a.transposed = !a.transposed;
  return a;
}

inline NorvComplexAttributes_t ConjugateTransposed(NorvComplexAttributes_t a, const char* noun) {
  if (IsPlainComplexTranspose(a))
    Stop("Cannot conjugate transpose %s marked as transposed\n", noun);
  a.conjugateTransposed = true;
  a.transposed = !a.transposed;
  return a;
}

// All but the kinds 4 to 6, which only a complex word can hold.
inline bool IsValidKind(NorvMatrixKind kind) {
  return kind <= NorvSymmetric || kind == NorvHermitian;
}

inline bool CheckKindIsValid(NorvMatrixKind kind, const ErrorFrame& errors) {
  return IsValidKind(kind) ||
         errors.refuse("attributes.kind (%u) is not a valid NorvMatrixKind.\n", kind);
}

// Refuses an invalid kind, and a matrix that is not square although its kind needs that.
template <typename Attributes>
bool CheckKind(const NorvBasicStructure<Attributes>& s, const ErrorFrame& errors) {
  if (!CheckKindIsValid(s.attributes.kind, errors)) return false;
  return s.attributes.kind == NorvOrdinary || s.rowCount == s.columnCount ||
         errors.refuse("attributes.kind must be NorvOrdinary if matrix is not square.\n");
}

}  // namespace norv
