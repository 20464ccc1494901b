// The kernels name rows as the matrix does, while the pieces L, D, Q and R are numbered by position
// in the factor. So every operation takes three steps: the input is permuted into a work matrix, a
// kernel runs on that, and the result is permuted into the output. Working in place thus needs no
// case of its own. Nor does the plain transpose of a complex piece: it is the adjoint, with the
// work matrix conjugated on the way in and out.

#include "subfactor/apply.h"

#include "core/attributes.h"
#include "core/row_scaling.h"
#include "direct/family.h"
#include "platform/blas_threads.h"
#include "qr/apply_q.h"
#include "qr/solve_r.h"
#include "subfactor/piece.h"
#include "subfactor/products.h"
#include "symmetric/solve.h"

#include <optional>

namespace norv {
namespace {

// X = diag(scale)^-1 X. An empty `scale` stands for ones.
template <Element T>
void ApplyInverseScaling(std::span<const Real<T>> scale, OperandView<T> x) {
  for (int j = 0; j < x.columns(); ++j) {
    for (int i = 0; i < std::ssize(scale); ++i) x(i, j) /= scale[i];
  }
}

// One solve or product.
template <Element T>
class Application {
 public:
  Application(SubfactorOperation operation, const NorvOpaqueSubfactor<T>& view,
              const DenseMatrix<T>& input, const DenseMatrix<T>& output, Carver workspace)
      : factored_(view.sourceFactorization),
        piece_(view.subfactorType),
        shape_(PieceShape(piece_, factored_.symbolicFactorization)),
        p_(PermutationFor(piece_, factored_.symbolicFactorization)),
        solves_(operation == SubfactorOperation::kSolve),
        adjoint_(view.attributes.transposed),
        conjugated_(IsPlainComplexTranspose(view.attributes)),
        input_(input),
        output_(output),
        workspace_(workspace) {}

  void run() {
    const NorvOpaqueSymbolicFactorization& symbolic = factored_.symbolicFactorization;
    // To solve with Q or with a permutation is to multiply by its adjoint.
    const bool takesAdjoint = adjoint_ != solves_;
    if (IsHouseholderQ(piece_, symbolic)) return multiplyQ(takesAdjoint);
    if (piece_ == NorvSubfactorPermutation || piece_ == NorvSubfactorQ)
      return store(p_.transposedIf(takesAdjoint), load(kIdentity));
    if (FamilyOf(symbolic.factorizationType) == Family::kQR) return applyR();
    applySymmetric();
  }

 private:
  void multiplyQ(bool adjoint) {
    const QRFactor<T> factor(factored_);
    if (adjoint) {
      const DenseMatrix<T> w = load(kIdentity);
      const DenseMatrix<T> product = workMatrix(shape_.columns);
      StoredView(product).fill(0);  // For the ignored columns.
      ApplyQAdjoint(factor, w, product, workspace_);
      store(p_, product);
    } else {
      const DenseMatrix<T> w = load(p_.inverse(), shape_.columns);
      const DenseMatrix<T> product = workMatrix(shape_.rows);
      ApplyQ(factor, w, product, workspace_);
      store(kIdentity, product);
    }
  }

  void applyR() {
    const QRFactor<T> factor(factored_);
    // The P of R P cancels one of the two permutations.
    const bool withP = piece_ == NorvSubfactorRPermuted;
    const DenseMatrix<T> w = load(withP && adjoint_ ? kIdentity : p_.inverse());
    if (solves_) {
      adjoint_ ? SolveRAdjoint(factor, w, workspace_) : SolveR(factor, w, workspace_);
    } else {
      MultiplyR(factor, adjoint_, w, workspace_);
    }
    store(withP && !adjoint_ ? kIdentity : p_, w);
  }

  void applySymmetric() {
    const SymmetricFactor<T> factor(factored_);
    std::optional<platform::SerialBlasScope> serialBlas;
    if (factor.symbolic.threadCount < 2) serialBlas.emplace();

    // The scaling and the half solves keep to the numbering of the matrix.
    const bool byPosition = piece_ == NorvSubfactorLowerFactor || piece_ == NorvSubfactorDiagonal;
    const RowPermutation p = byPosition ? p_ : kIdentity;
    const DenseMatrix<T> w = load(p);
    const std::span<T> panels = takeElements(shape_.rows);
    solves_ ? solveSymmetric(factor, w, panels) : multiplySymmetric(factor, w, panels);
    store(p.inverse(), w);
  }

  void multiplySymmetric(const SymmetricFactor<T>& factor, const DenseMatrix<T>& w,
                         std::span<T> panels) const {
    if (piece_ == NorvSubfactorScaling) return Scale(factor, w);
    if (piece_ == NorvSubfactorDiagonal) return MultiplyBlockDiagonal(factor, w);
    MultiplyLower(factor, adjoint_, w, panels);
  }

  void solveSymmetric(const SymmetricFactor<T>& factor, const DenseMatrix<T>& w,
                      std::span<T> panels) const {
    if (piece_ == NorvSubfactorScaling) return ApplyInverseScaling<T>(factor.storage.scaling, w);
    if (piece_ == NorvSubfactorDiagonal) return SolveBlockDiagonal(factored_, w);
    const bool isHalfSolve = piece_ == NorvSubfactorPermutedScaledLower;
    if (adjoint_) {
      if (isHalfSolve) SolveBlockDiagonal(factored_, w);
      SolveSupernodalBackward(factored_, w, panels);
      if (isHalfSolve) Scale(factor, w);
    } else {
      if (isHalfSolve) Scale(factor, w);
      SolveSupernodalForward(factored_, w, panels);
    }
  }

  static void Scale(const SymmetricFactor<T>& factor, const DenseMatrix<T>& w) {
    ApplyScaling(factor.storage.scaling, factor.symbolic.ignoreMask, nullptr, w);
  }

  // A new work matrix that holds P times the leading rows of the input.
  DenseMatrix<T> load(const RowPermutation& p) { return load(p, shape_.rows); }
  DenseMatrix<T> load(const RowPermutation& p, int rows) {
    const DenseMatrix<T> w = workMatrix(rows);
    PermuteRows(p, LeadingRows(input_, rows), w);
    if (conjugated_) Conjugate(w);
    return w;
  }

  // Makes P W the leading rows of the output.
  void store(const RowPermutation& p, const DenseMatrix<T>& w) const {
    if (conjugated_) Conjugate(w);
    PermuteRows(p, w, LeadingRows(output_, w.rowCount));
  }

  DenseMatrix<T> workMatrix(int rows) {
    return AsMatrix(MatrixView<T>(takeElements(rows), rows, ShapeOf(output_).columns));
  }

  // The stated size leaves no room for padding.
  std::span<T> takeElements(int rows) {
    return workspace_.take<T>(CheckedSize(rows) * ShapeOf(output_).columns, alignof(T));
  }

  const NorvOpaqueFactorization<T>& factored_;
  const NorvSubfactorType piece_;
  const Shape shape_;
  const RowPermutation p_;
  const bool solves_;
  const bool adjoint_;
  const bool conjugated_;
  const DenseMatrix<T>& input_;
  const DenseMatrix<T>& output_;
  Carver workspace_;
};

bool HasProduct(NorvSubfactorType piece, const NorvOpaqueSymbolicFactorization& symbolic) {
  if (FamilyOf(symbolic.factorizationType) != Family::kQR)
    return piece != NorvSubfactorPermutedScaledLower;
  return piece == NorvSubfactorPermutation || piece == NorvSubfactorQ ||
         piece == NorvSubfactorRFactor;
}

bool CheckHasOperation(SubfactorOperation operation, NorvSubfactorType piece,
                       const NorvOpaqueSymbolicFactorization& symbolic) {
  const ErrorFrame errors = ErrorsOf(symbolic);
  // No such view is ever created, but its fields are public.
  if (IsHouseholderQ(piece, symbolic) && !KeepsQ(symbolic))
    return errors.refuse("Invalid operation for this type of factorization.\n");
  return operation == SubfactorOperation::kSolve || HasProduct(piece, symbolic) ||
         errors.refuse("Invalid operation for this type of object/factorization.\n");
}

}  // namespace

template <Element T>
void ApplySubfactor(SubfactorOperation operation, const NorvOpaqueSubfactor<T>& view,
                    const DenseMatrix<T>* b, const DenseMatrix<T>& x, void* workspace) {
  const NorvOpaqueSymbolicFactorization& symbolic = view.sourceFactorization.symbolicFactorization;
  if (!CheckHasOperation(operation, view.subfactorType, symbolic)) return;
  const size_t bytes = SubfactorWorkspaceBytes(view, ShapeOf(x).columns).value();
  Application<T>(operation, view, b ? *b : x, x, Carver(workspace, bytes)).run();
}

#define NORV_INSTANTIATE(T, Suffix)                                               \
  template void ApplySubfactor(SubfactorOperation, const NorvOpaqueSubfactor<T>&, \
                               const DenseMatrix<T>*, const DenseMatrix<T>&, void*);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
