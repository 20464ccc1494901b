// NorvSolve and NorvMultiply with a view: in place or not, with or without a workspace.

#include "core/dense_operand.h"
#include "core/handle.h"
#include "direct/solve_workspace.h"
#include "subfactor/apply.h"
#include "subfactor/piece.h"

#include <norv/unchecked/subfactor.h>

#include <algorithm>
#include <optional>

namespace norv {
namespace {

using enum SubfactorOperation;

// The analysis behind a view. A failed view has none, and so no handler to report to.
template <Element T>
const NorvOpaqueSymbolicFactorization& AnalysisOrStop(SubfactorOperation operation,
                                                      const NorvOpaqueSubfactor<T>& view,
                                                      OptionalWorkspace workspace) {
  // Must come before sourceFactorization is used, since type 0 marks a view with nothing behind
  // it.
  if (view.subfactorType == 0) {
    // Solving without a workspace has its own wording; the other three combinations share one.
    Stop("Subfactor does not hold a valid %s.\n",
         operation == kSolve && !workspace ? "factorization" : "factor subobject");
  }
  return view.sourceFactorization.symbolicFactorization;
}

// One operand holds the input and then the output, so it needs as many rows as the larger side of
// the piece, and exactly that many: 5 for a piece of 5 by 3. The maximum is the same for the
// transpose, so the view's attributes play no part.
bool CheckInPlaceOperand(const NamedOperand& m, Shape piece, const ErrorFrame& errors) {
  if (m.shape.columns < 1) return errors.refuse("%s must have non-zero dimension.\n", m.name);
  if (const int rows = std::max(piece.rows, piece.columns); m.shape.rows != rows) {
    return errors.refuse("%s dimension (%d) must match maximum subfactor dimension (%d).\n", m.name,
                         m.shape.rows, rows);
  }
  return CheckStride(m, errors);
}

// Checks the operands in the order given, as if `map` took the first to the second.
bool CheckOperands(const NamedOperand& first, const NamedOperand& second, Shape map,
                   const ErrorFrame& errors) {
  constexpr const char* kObject = "subfactor dimension";
  // The chain stops at the first failure, so the order of the operands decides which one is
  // reported.
  return CheckOperandPair(first, second, errors) &&
         CheckRows(first, map.columns, kObject, map, errors) &&
         CheckRows(second, map.rows, kObject, map, errors);
}

// Runs the kernel on operands that have passed their checks; a NULL b means in place. The block
// has the view's base size plus its share for each column of x: with a base of 100 bytes and 40
// per column, 3 columns take 220. ApplySubfactor works out the same size again for its carver, so
// the two must keep using one formula.
template <Element T>
void ApplyInWorkspace(SubfactorOperation operation, const NorvOpaqueSubfactor<T>& view,
                      const DenseMatrix<T>* b, const DenseMatrix<T>& x,
                      OptionalWorkspace workspace) {
  if (!CheckComplete(view.sourceFactorization)) return;
  WithWorkspace(view.sourceFactorization.symbolicFactorization, workspace,
                SubfactorWorkspaceBytes(view, ShapeOf(x).columns), "",
                [&](void* block) { ApplySubfactor(operation, view, b, x, block); });
}

template <Element T>
void CheckAndApply(SubfactorOperation operation, const NorvOpaqueSubfactor<T>& view,
                   const DenseMatrix<T>& operand, OptionalWorkspace workspace) {
  const auto& symbolic = AnalysisOrStop(operation, view, workspace);
  if (CheckInPlaceOperand({operation == kSolve ? "XB" : "XY", operand},
                          PieceShape(view.subfactorType, symbolic), ErrorsOf(symbolic))) {
    // T is spelled out because it cannot be deduced from nullptr.
    ApplyInWorkspace<T>(operation, view, nullptr, operand, workspace);
  }
}

template <Element T>
void CheckAndApply(SubfactorOperation operation, const NorvOpaqueSubfactor<T>& view,
                   const DenseMatrix<T>& input, const DenseMatrix<T>& output,
                   OptionalWorkspace workspace) {
  const auto& symbolic = AnalysisOrStop(operation, view, workspace);
  const ErrorFrame errors = ErrorsOf(symbolic);
  const bool solves = operation == kSolve;
  const NamedOperand in = {solves ? "B" : "X", input};
  const NamedOperand out = {solves ? "X" : "Y", output};
  // A product takes X to Y by the piece itself, and a solve goes the other way; a transposed view
  // swaps the sides once more, so the two cancel. For a piece of 5 by 3, a product wants 3 rows in
  // X and 5 in Y, a plain solve 5 in B and 3 in X, and a transposed solve 3 in B and 5 in X.
  const Shape map = PieceShape(view.subfactorType, symbolic)
                        .transposedIf(bool(view.attributes.transposed) != solves);
  // The product in a caller's workspace differs from the other forms in which operand it blames.
  const bool outputFirst = !solves && workspace;
  // Swapping the operands and transposing the map together leaves the required row counts as they
  // were; only the order of the checks changes.
  if (outputFirst ? CheckOperands(out, in, map.transposedIf(true), errors)
                  : CheckOperands(in, out, map, errors)) {
    ApplyInWorkspace(operation, view, &input, output, workspace);
  }
}

}  // namespace
}  // namespace norv

using namespace norv;

// The operands are passed by value, so the result reaches the caller through the storage that X
// refers to.
template <typename T>
void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> B, DenseMatrix<T> X) {
  CheckAndApply(kSolve, Subfactor, B, X, std::nullopt);
}

// The workspace must hold workspaceBase bytes plus workspacePerRightHandSide for each column of X.
template <typename T>
void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> B, DenseMatrix<T> X,
               void* workspace) {
  CheckAndApply(kSolve, Subfactor, B, X, workspace);
}

// A vector is handled as a matrix with a single right-hand side.
template <typename T>
void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> B, DenseVector<T> X) {
  CheckAndApply(kSolve, Subfactor, AsMatrix(B), AsMatrix(X), std::nullopt);
}

template <typename T>
void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> B, DenseVector<T> X,
               void* workspace) {
  CheckAndApply(kSolve, Subfactor, AsMatrix(B), AsMatrix(X), workspace);
}

// XB holds B in its leading rows on entry and X in its leading rows on return. The two can differ
// in number, which is why XB is sized for the larger.
template <typename T>
void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> XB) {
  CheckAndApply(kSolve, Subfactor, XB, std::nullopt);
}

template <typename T>
void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> XB, void* workspace) {
  CheckAndApply(kSolve, Subfactor, XB, workspace);
}

template <typename T>
void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> XB) {
  CheckAndApply(kSolve, Subfactor, AsMatrix(XB), std::nullopt);
}

template <typename T>
void NorvSolve(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> XB, void* workspace) {
  CheckAndApply(kSolve, Subfactor, AsMatrix(XB), workspace);
}

// Some pieces can be solved with but not multiplied by. ApplySubfactor refuses those, so an error
// in the operands is reported before that one.
template <typename T>
void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> X, DenseMatrix<T> Y) {
  CheckAndApply(kMultiply, Subfactor, X, Y, std::nullopt);
}

template <typename T>
void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> X, DenseMatrix<T> Y,
                  void* workspace) {
  CheckAndApply(kMultiply, Subfactor, X, Y, workspace);
}

template <typename T>
void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> X, DenseVector<T> Y) {
  CheckAndApply(kMultiply, Subfactor, AsMatrix(X), AsMatrix(Y), std::nullopt);
}

template <typename T>
void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> X, DenseVector<T> Y,
                  void* workspace) {
  CheckAndApply(kMultiply, Subfactor, AsMatrix(X), AsMatrix(Y), workspace);
}

// As for the solve in place, XY must have room for the longer of X and Y.
template <typename T>
void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> XY) {
  CheckAndApply(kMultiply, Subfactor, XY, std::nullopt);
}

template <typename T>
void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseMatrix<T> XY, void* workspace) {
  CheckAndApply(kMultiply, Subfactor, XY, workspace);
}

template <typename T>
void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> XY) {
  CheckAndApply(kMultiply, Subfactor, AsMatrix(XY), std::nullopt);
}

template <typename T>
void NorvMultiply(NorvOpaqueSubfactor<T> Subfactor, DenseVector<T> XY, void* workspace) {
  CheckAndApply(kMultiply, Subfactor, AsMatrix(XY), workspace);
}

// Instantiates the eight overloads for one element type and defines an entry point that goes
// straight to ApplySubfactor. That path skips the checks above on the view, the shapes and the
// completeness of the factorization, so its caller must have made them and must supply the
// workspace. B may be NULL, for in place; subfactor and X may not.
#define NORV_INSTANTIATE_FORMS(T, Name, EntryPoint, operation)                       \
  template void Name(NorvOpaqueSubfactor<T>, DenseMatrix<T>, DenseMatrix<T>);        \
  template void Name(NorvOpaqueSubfactor<T>, DenseMatrix<T>, DenseMatrix<T>, void*); \
  template void Name(NorvOpaqueSubfactor<T>, DenseVector<T>, DenseVector<T>);        \
  template void Name(NorvOpaqueSubfactor<T>, DenseVector<T>, DenseVector<T>, void*); \
  template void Name(NorvOpaqueSubfactor<T>, DenseMatrix<T>);                        \
  template void Name(NorvOpaqueSubfactor<T>, DenseMatrix<T>, void*);                 \
  template void Name(NorvOpaqueSubfactor<T>, DenseVector<T>);                        \
  template void Name(NorvOpaqueSubfactor<T>, DenseVector<T>, void*);                 \
  void EntryPoint(const NorvOpaqueSubfactor<T>* subfactor, const DenseMatrix<T>* B,  \
                  const DenseMatrix<T>* X, void* workspace) {                        \
    ApplySubfactor(operation, *subfactor, B, *X, workspace);                         \
  }

// The operation names need no qualifier here, since the using-directive above also reaches the
// unnamed namespace that holds them.
#define NORV_INSTANTIATE_PUBLIC(T, Suffix)                                   \
  NORV_INSTANTIATE_FORMS(T, NorvSolve, _NorvSolveSubfactor_##Suffix, kSolve) \
  NORV_INSTANTIATE_FORMS(T, NorvMultiply, _NorvMultiplySubfactor_##Suffix, kMultiply)
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE_PUBLIC)
