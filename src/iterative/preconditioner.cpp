// Jacobi and column scaling. Both are diagonal: the payload is the diagonal of M^-1, with one
// element for each column of the matrix that A stands for.

#include "iterative/preconditioner.h"

#include "core/allocation.h"
#include "core/attributes.h"
#include "core/carver.h"
#include "core/dense_operand.h"
#include "core/stored_elements.h"
#include "iterative/checks.h"

#include <norv/unchecked/iterative.h>

#include <limits>
#include <utility>

namespace norv {
namespace {

// Complex division is done in double precision, where no single-precision operand is extreme.
template <Element T>
T Reciprocal(T x) {
  // The division may square the parts of x: 1e-30 squared vanishes in single precision, but 1e-60
  // is an ordinary double. Callers must rule out zero first.
  if constexpr (kIsComplex<T>) return T(1.0 / std::complex<double>(x));
  return T(1) / x;
}

// Inverts the elements on the main diagonal only, even when the matrix is stored in blocks.
// Starting from 1 means that a column whose diagonal element is absent or zero is left unscaled,
// not divided by zero.
template <Element T>
void BuildJacobiPreconditioner(const NorvMatrix<T>& A, std::span<T> diagonal) {
  const NorvStructureFor<T>& s = A.structure;
  std::ranges::fill(diagonal, T(1));
  // The diagonal of this kind is 1 by definition, so whatever is stored there must not be used.
  if (s.attributes.kind == NorvKindUnitTriangular) return;
  // In a rectangular matrix, the block columns past the last block row have no diagonal block and
  // keep the factor 1.
  for (int c = 0; c < std::min(s.rowCount, s.columnCount); ++c) {
    for (int64_t k = s.columnPointers[c]; k < s.columnPointers[c + 1]; ++k) {
      if (s.rowIndexArray[k] != c) continue;
      const MatrixView<T> block = BlockAt(A.values, k, s.blockSize);
      for (int i = 0; i < s.blockSize; ++i) {
        // The index counts elements, not blocks: with blocks of size 3, element 1 of block column
        // 2 goes to place 7.
        if (block(i, i) != T(0)) diagonal[c * s.blockSize + i] = Reciprocal(block(i, i));
      }
    }
  }
}

// Uses the diagonal first as a running sum of squares for each column, then turns each sum into 1
// / norm in place. A symmetric matrix stored as 3 at (0, 0) and 4 at (1, 0) gives the sums 25 and
// 16, and so the factors 0.2 and 0.25.
template <Element T>
void BuildColumnScalingPreconditioner(const NorvMatrix<T>& A, std::span<T> diagonal) {
  const NorvAttributesFor<T> attributes = A.structure.attributes;
  // The implied ones of a unit triangular matrix add 1 to the sum of every column.
  std::ranges::fill(diagonal, T(attributes.kind == NorvKindUnitTriangular ? 1 : 0));
  for (int j = 0; j < StoredShape(A.structure).columns; ++j) {
    ForEachStoredElement(A, j, [&](int i, T a) {
      // A stored column of a transposed matrix is a row of the matrix it stands for, so the
      // indices swap.
      const auto [row, column] = attributes.transposed ? std::pair(j, i) : std::pair(i, j);
      diagonal[column] += std::norm(a);
      // Only one triangle is stored, so an element off the diagonal also belongs to the column of
      // its mirror image. One on the diagonal is its own image and would be counted twice.
      if (IsMirrored(attributes.kind) && row != column) diagonal[row] += std::norm(a);
    });
  }
  for (T& element : diagonal) {
    // An infinite sum would give the factor 0, and so drop the column from the problem.
    const double squares = std::real(element);
    // An empty or tiny column keeps the factor 1; in double precision that means a norm below
    // about 1.5e-8. The negated form lets a NaN count as usable, so it shows in the factor and is
    // not hidden behind a 1.
    const bool usable = !(squares < std::numeric_limits<Real<T>>::epsilon() || std::isinf(squares));
    element = Real<T>(usable ? 1 / std::sqrt(squares) : 1);
  }
}

// A diagonal equals its own transpose, so only the conjugate transpose changes the factors. Each
// element of Y depends on the same element of X alone, so X and Y may be the same block. The
// payload needs an element for every row of X.
template <Element T>
void ApplyDiagonalPreconditioner(void* payload, CBLAS_TRANSPOSE trans, DenseMatrix<T> X,
                                 DenseMatrix<T> Y) {
  const T* diagonal = static_cast<const T*>(payload);
  const OperandView<T> x(X);
  const OperandView<T> y(Y);
  for (int j = 0; j < x.columns(); ++j) {
    for (int i = 0; i < x.rows(); ++i)
      y(i, j) = ConjIf(trans == CblasConjTrans, diagonal[i]) * x(i, j);
  }
}

// Types None and User get messages of their own here; CheckCanPrecondition would report them just
// as invalid numbers.
template <Element T>
NorvOpaquePreconditioner<T> CreateOrStop(NorvPreconditionerType type, const NorvMatrix<T>& A) {
  if (type == NorvPreconditionerNone)
    Stop("Cannot create a preconditioner of type 'NorvPreconditionerNone'.\n");
  if (type == NorvPreconditionerUser)
    Stop("User must create their own instance of type 'NorvPreconditionerUser'.\n");
  CheckCanPrecondition(type, A, ErrorFrame());
  return CreatePreconditioner(type, A);
}

// Decides both what can be created and whose payload is freed. A new library type has to be added
// here and in CreatePreconditioner, which treats everything but Jacobi as column scaling.
bool IsLibraryType(NorvPreconditionerType type) {
  return type == NorvPreconditionerJacobi || type == NorvPreconditionerColumnScaling;
}

}  // namespace

template <Element T>
bool CheckCanPrecondition(NorvPreconditionerType type, const NorvMatrix<T>& A,
                          const ErrorFrame& errors) {
  if (!IsLibraryType(type))
    return errors.refuse("type (%d) is not a valid NorvPreconditionerType.\n", type);
  // Jacobi reads the diagonal alone, so it does not matter which triangle is stored. Column
  // scaling relies on the kind to count mirrored elements.
  if (type == NorvPreconditionerJacobi) return true;
  const NorvMatrixKind kind = A.structure.attributes.kind;
  return IsMirrored(kind) ? CheckKind(A.structure, errors) : CheckKindIsValid(kind, errors);
}

template <Element T>
NorvOpaquePreconditioner<T> CreatePreconditioner(NorvPreconditionerType type,
                                                 const NorvMatrix<T>& A) {
  const int n = LogicalShape(A.structure).columns;
  Allocation payload(CheckedSize(n) * sizeof(T));
  // NorvSolve recognises this empty record by its type, NorvPreconditionerNone.
  if (!payload) return {};
  const std::span<T> diagonal = Carver(payload).take<T>(n);
  if (type == NorvPreconditionerJacobi) {
    BuildJacobiPreconditioner(A, diagonal);
  } else {
    BuildColumnScalingPreconditioner(A, diagonal);
  }
  // detach() hands the memory over to the record, which from here on must go to
  // ReleasePreconditioner.
  return {type, payload.detach(), ApplyDiagonalPreconditioner<T>};
}

// The payload of a user's record stays with the user. Call this once for a payload: the pointer is
// not cleared, and copies of the record share it.
template <Element T>
void ReleasePreconditioner(const NorvOpaquePreconditioner<T>& preconditioner) {
  if (IsLibraryType(preconditioner.preconditionerType)) std::free(preconditioner.payload);
}

}  // namespace norv

using namespace norv;

template <typename T>
NorvOpaquePreconditioner<T> NorvCreatePreconditioner(NorvPreconditionerType type, NorvMatrix<T> A) {
  CheckMatrixIsNotEmpty(LogicalShape(A.structure), ErrorFrame());
  return CreateOrStop(type, A);
}

template <typename T>
void NorvCleanup(NorvOpaquePreconditioner<T> preconditioner) {
  const NorvPreconditionerType type = preconditioner.preconditionerType;
  // ReleasePreconditioner would pass over these types in silence; here they are treated as a
  // mistake of the caller.
  if (type == NorvPreconditionerNone || type == NorvPreconditionerUser)
    Stop("Cannot cleanup this kind of Preconditioner.");
  ReleasePreconditioner(preconditioner);
}

// The underscored entry points skip the test for an empty matrix and dereference their pointers at
// once, so neither may be null.
#define NORV_INSTANTIATE(T, Suffix)                                                           \
  template bool norv::CheckCanPrecondition(NorvPreconditionerType, const NorvMatrix<T>&,      \
                                           const ErrorFrame&);                                \
  template NorvOpaquePreconditioner<T> norv::CreatePreconditioner(NorvPreconditionerType,     \
                                                                  const NorvMatrix<T>&);      \
  template void norv::ReleasePreconditioner(const NorvOpaquePreconditioner<T>&);              \
  template NorvOpaquePreconditioner<T> NorvCreatePreconditioner(NorvPreconditionerType,       \
                                                                NorvMatrix<T>);               \
  template void NorvCleanup(NorvOpaquePreconditioner<T>);                                     \
  NorvOpaquePreconditioner<T> _NorvCreatePreconditioner_##Suffix(NorvPreconditionerType type, \
                                                                 const NorvMatrix<T>* A) {    \
    return CreateOrStop(type, *A);                                                            \
  }                                                                                           \
  void _NorvReleaseOpaquePreconditioner_##Suffix(                                             \
      const NorvOpaquePreconditioner<T>* preconditioner) {                                    \
    ReleasePreconditioner(*preconditioner);                                                   \
  }
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)
