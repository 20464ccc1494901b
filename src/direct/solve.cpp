// NorvSolve with a factorization: four shapes of operands, each with or without a workspace.

#include "direct/solve.h"

#include "core/dense_operand.h"
#include "core/handle.h"
#include "direct/family.h"
#include "direct/solve_workspace.h"
#include "symbolic/qr/record.h"

#include <norv/unchecked/factorization.h>

#include <algorithm>
#include <optional>

namespace norv {
namespace {

// Checks nothing. In place when b is NULL. The workspace has the size that the handle states.
template <Element T>
void SolveFactored(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>* b,
                   const DenseMatrix<T>& x, void* workspace) {
  // SolveInWorkspace sizes its block with the same formula, so this span matches a block allocated
  // there. A lent pointer carries no length, so the caller must have provided at least this many
  // bytes for the column count of X.
  const size_t bytes = SolveWorkspaceBytes(factored, ShapeOf(x).columns).value();
  OperationsOf(factored).solve(factored, b, x, {static_cast<std::byte*>(workspace), bytes});
}

// The matrix that a handle stands for. An LU handle starts with the transposed bit of its matrix;
// the other families start without.
template <Element T>
Shape ViewShape(const NorvOpaqueFactorization<T>& factored) {
  // Flipping the logical shape of an LU matrix would count its transposition twice, as the
  // handle's bit already includes it. Take a matrix stored as 3x5 and transposed: QR starts from
  // the logical 5x3 with its bit clear, and LU from the stored 3x5 with its bit set. Both give
  // 5x3.
  const NorvOpaqueSymbolicFactorization& symbolic = factored.symbolicFactorization;
  const bool fromStored = FamilyOf(symbolic.factorizationType) == Family::kLU;
  return (fromStored ? StoredShape(symbolic) : LogicalShape(symbolic))
      .transposedIf(factored.attributes.transposed);
}

// The system that a handle solves: B has a row for each of its rows, and X one for each column.
template <Element T>
Shape SystemShape(const NorvOpaqueFactorization<T>& factored, int rowsOfB) {
  const NorvOpaqueSymbolicFactorization& symbolic = factored.symbolicFactorization;
  const Shape view = ViewShape(factored);
  // Cholesky of AtA solves with a square matrix, so B and X need the same number of rows. In the
  // other families the view may be rectangular, and the two may differ.
  if (symbolic.factorizationType != NorvFactorizationCholeskyOfAtA) return view;

  // The order of R, whatever the view. Operands sized by the columns of a wide view are longer than
  // that, and serve as well.
  const int order = FactoredColumnsOf(symbolic);
  // With order 3 and a 3x5 view, a B of 3 rows gives {3, 3} and a B of 5 rows gives {5, 5}. A B of
  // 4 rows also gives {5, 5}, which the caller's row check then refuses. With a 5x3 view the
  // result is {3, 3} for any B.
  const int n = rowsOfB == order ? order : std::max(order, view.columns);
  return {n, n};
}

// An operand solved in place holds B on entry and X on return, so it must have room for the longer
// of the two. The maximum is the same for a matrix and its transpose, so the stored shape serves
// for every view.
int LargestDimension(const NorvOpaqueSymbolicFactorization& symbolic) {
  const Shape shape = StoredShape(symbolic);
  return std::max(shape.rows, shape.columns);
}

// Every CheckAndSolve overload ends here, with operands already checked, because SolveFactored
// checks nothing. A NULL `b` means that `x` is solved in place. False means that the workspace was
// NULL or could not be allocated, and that the solve did not run.
template <Element T>
bool SolveInWorkspace(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>* b,
                      const DenseMatrix<T>& x, OptionalWorkspace workspace) {
  // The lambda runs before WithWorkspace returns, so it can capture the operands by reference.
  return WithWorkspace(factored.symbolicFactorization, workspace,
                       SolveWorkspaceBytes(factored, ShapeOf(x).columns), " for NorvSolve()",
                       [&](void* block) { SolveFactored(factored, b, x, block); });
}

// Solves a matrix in place. This overload returns a result because TrySolveInPlace passes it on;
// the others only report.
template <Element T>
bool CheckAndSolve(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>& XB,
                   OptionalWorkspace workspace) {
  if (!CheckComplete(factored)) return false;
  const ErrorFrame errors = ErrorsOf(factored.symbolicFactorization);
  const NamedOperand xb = {"XB", XB};
  if (!CheckStride(xb, errors) || !CheckHasRightHandSide(xb, errors)) return false;
  // The row count must match exactly, so a longer XB is refused too. A 5x3 factorization needs 5
  // rows even where the right-hand side or the solution fills only 3 of them.
  if (const int rows = LargestDimension(factored.symbolicFactorization); xb.shape.rows != rows) {
    return errors.refuse(
        "%s (%dx%d) is not consistent with largest dimension of matrix factorization %s (%d).\n",
        xb.name, xb.shape.rows, xb.shape.columns, "Factored", rows);
  }
  // T is spelled out because it cannot be deduced from a nullptr argument.
  return SolveInWorkspace<T>(factored, nullptr, XB, workspace);
}

template <Element T>
void CheckAndSolve(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>& B,
                   const DenseMatrix<T>& X, OptionalWorkspace workspace) {
  if (!CheckComplete(factored)) return;
  const ErrorFrame errors = ErrorsOf(factored.symbolicFactorization);
  // The rows of B are passed in because Cholesky of AtA can accept two lengths, and B decides
  // which one X must match.
  const Shape system = SystemShape(factored, ShapeOf(B).rows);
  constexpr const char* kObject = "matrix factorization Factored";
  // The checks stop at the first that fails, so a B of the wrong length is reported before X is
  // compared with the system.
  if (CheckOperandPair({"B", B}, {"X", X}, errors) &&
      CheckRows({"B", B}, system.rows, kObject, system, errors) &&
      CheckRows({"X", X}, system.columns, kObject, system, errors)) {
    SolveInWorkspace(factored, &B, X, workspace);
  }
}

template <Element T>
void CheckAndSolve(const NorvOpaqueFactorization<T>& factored, DenseVector<T> xb,
                   OptionalWorkspace workspace) {
  if (!CheckComplete(factored)) return;
  // A vector has a count but no columns or stride, so this one comparison replaces the operand
  // checks of the matrix overload.
  if (xb.count != LargestDimension(factored.symbolicFactorization)) {
    return ErrorsOf(factored.symbolicFactorization)
        .report("%s.count (%d) is not equal to largest dimension of matrix factorization %s.\n",
                "xb", xb.count, "Factored");
  }
  // The vector is solved as a matrix, so the workspace is sized by the columns of that matrix, as
  // for any other operand.
  SolveInWorkspace<T>(factored, nullptr, AsMatrix(xb), workspace);
}

template <Element T>
void CheckAndSolve(const NorvOpaqueFactorization<T>& factored, DenseVector<T> b, DenseVector<T> x,
                   OptionalWorkspace workspace) {
  if (!CheckComplete(factored)) return;
  const ErrorFrame errors = ErrorsOf(factored.symbolicFactorization);
  const Shape system = SystemShape(factored, b.count);
  constexpr const char* kObject = "matrix factorization Factored";
  // Both matrices are named locals because SolveInWorkspace takes the address of B and a reference
  // to X, which must last until the solve is done.
  const DenseMatrix<T> B = AsMatrix(b);
  const DenseMatrix<T> X = AsMatrix(x);
  // Here x is checked before b, so if both lengths are wrong the report names x. The matrix
  // overload checks B first.
  if (CheckRows({"x", X}, system.columns, kObject, system, errors) &&
      CheckRows({"b", B}, system.rows, kObject, system, errors)) {
    SolveInWorkspace(factored, &B, X, workspace);
  }
}

}  // namespace

// Gives callers inside the library the outcome that the public NorvSolve drops. The workspace is
// allocated for the call.
template <Element T>
bool TrySolveInPlace(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>& XB) {
  return CheckAndSolve(factored, XB, std::nullopt);
}

#define NORV_INSTANTIATE(T, Suffix) \
  template bool TrySolveInPlace(const NorvOpaqueFactorization<T>&, const DenseMatrix<T>&);
// The template body is visible only in this source file, so other files can link only to the
// element types instantiated here.
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv

using namespace norv;

template <typename T>
void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseMatrix<T> B, DenseMatrix<T> X) {
  CheckAndSolve(Factored, B, X, std::nullopt);
}

// A NULL workspace is still a value in the optional, so it is refused with a report. It does not
// ask for an allocation, as std::nullopt does.
template <typename T>
void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseMatrix<T> B, DenseMatrix<T> X,
               void* workspace) {
  CheckAndSolve(Factored, B, X, workspace);
}

template <typename T>
void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseVector<T> b, DenseVector<T> x) {
  CheckAndSolve(Factored, b, x, std::nullopt);
}

template <typename T>
void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseVector<T> b, DenseVector<T> x,
               void* workspace) {
  CheckAndSolve(Factored, b, x, workspace);
}

// The result of the check is dropped, so a caller learns of a refusal only through the error
// report.
template <typename T>
void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseMatrix<T> XB) {
  CheckAndSolve(Factored, XB, std::nullopt);
}

template <typename T>
void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseMatrix<T> XB, void* workspace) {
  CheckAndSolve(Factored, XB, workspace);
}

template <typename T>
void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseVector<T> xb) {
  CheckAndSolve(Factored, xb, std::nullopt);
}

template <typename T>
void NorvSolve(NorvOpaqueFactorization<T> Factored, DenseVector<T> xb, void* workspace) {
  CheckAndSolve(Factored, xb, workspace);
}

// Each expansion instantiates the eight public overloads for one element type and defines its
// opaque entry point. That entry goes straight to SolveFactored, with no check of completeness,
// shapes or workspace. `factored` and `X` are dereferenced and must not be NULL, while a NULL `B`
// solves in place. A new overload needs a line here, or its callers will not link.
#define NORV_INSTANTIATE_PUBLIC(T, Suffix)                                                    \
  template void NorvSolve(NorvOpaqueFactorization<T>, DenseMatrix<T>, DenseMatrix<T>);        \
  template void NorvSolve(NorvOpaqueFactorization<T>, DenseMatrix<T>, DenseMatrix<T>, void*); \
  template void NorvSolve(NorvOpaqueFactorization<T>, DenseVector<T>, DenseVector<T>);        \
  template void NorvSolve(NorvOpaqueFactorization<T>, DenseVector<T>, DenseVector<T>, void*); \
  template void NorvSolve(NorvOpaqueFactorization<T>, DenseMatrix<T>);                        \
  template void NorvSolve(NorvOpaqueFactorization<T>, DenseMatrix<T>, void*);                 \
  template void NorvSolve(NorvOpaqueFactorization<T>, DenseVector<T>);                        \
  template void NorvSolve(NorvOpaqueFactorization<T>, DenseVector<T>, void*);                 \
  void _NorvSolveOpaque_##Suffix(const NorvOpaqueFactorization<T>* factored,                  \
                                 const DenseMatrix<T>* B, const DenseMatrix<T>* X,            \
                                 void* workspace) {                                           \
    SolveFactored(*factored, B, *X, workspace);                                               \
  }
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE_PUBLIC)
