// What every method works on: the problem, and the blocks of vectors that it keeps in its state.
#pragma once

#include "core/carver.h"
#include "core/dense_operand.h"
#include "iterative/vector_kernels.h"

#include <norv/iterative.h>

namespace norv {

// Column j of a logical matrix.
template <Element T>
VectorView<T> Column(const DenseMatrix<T>& m, int j) {
  return OperandView(m).column(j);
}

// A X = B, for an m x n operator A.
template <Element T>
struct LinearSystem {
  NorvMatrixOperator<T> applyOperator;
  const NorvOpaquePreconditioner<T>* preconditioner;  // NULL if there is none.
  DenseMatrix<T> B;
  DenseMatrix<T> X;

  int m() const { return ShapeOf(B).rows; }
  int n() const { return ShapeOf(X).rows; }
  int nrhs() const { return ShapeOf(X).columns; }
  bool preconditioned() const { return preconditioner != nullptr; }

  // out = A in.
  void multiply(const DenseMatrix<T>& in, const DenseMatrix<T>& out) const {
    applyOperator(false, CblasNoTrans, in, out);
  }

  // M^-1 in, which is `out` after filling it or, without a preconditioner, `in` itself. CG and the
  // GMRES family leave trans at 0.
  DenseMatrix<T> precondition(const DenseMatrix<T>& in, const DenseMatrix<T>& out,
                              CBLAS_TRANSPOSE trans = {}) const {
    if (!preconditioner) return in;
    preconditioner->apply(preconditioner->payload, trans, in, out);
    return out;
  }
};

// R = B - A X, in the leading m rows of R.
template <Element T>
void ComputeResidual(const LinearSystem<T>& system, const DenseMatrix<T>& R) {
  const DenseMatrix<T> residual = LeadingRows(R, system.m());
  system.multiply(system.X, residual);
  for (int j = 0; j < system.nrhs(); ++j) Xpby(Column(system.B, j), -1, Column(residual, j));
}

// The arguments of NorvIterate that change from call to call, or that the step keeps its work in.
template <Element T>
struct StepArguments {
  int iteration;  // 0 starts, and a negative number finishes.
  void* state;
  const bool* converged;
  DenseMatrix<T> R;

  // Where the caller looks for the progress of right-hand side j.
  T& measure(int j) const { return Column(R, j)[0]; }
};

// Consecutive slots, each a packed matrix with one vector per right-hand side.
template <Element T>
class Slots {
 public:
  Slots(T* values, int rows, int nrhs) : values_(values), rows_(rows), nrhs_(nrhs) {}

  DenseMatrix<T> operator[](int slot) const {
    return {rows_, nrhs_, rows_, {}, values_ + int64_t{slot} * rows_ * nrhs_};
  }
  VectorView<T> operator()(int slot, int j) const { return Column((*this)[slot], j); }

 private:
  T* values_;
  int rows_;
  int nrhs_;
};

// Lays out a state. The stated sizes leave no room for gaps, so nothing is aligned beyond its type.
template <Element T>
class StateCarver {
 public:
  StateCarver(void* state, CheckedSize bytes, int nrhs)
      : carve_(state, bytes.value()), nrhs_(nrhs) {}

  // `count` objects for each right-hand side.
  template <typename Object = T>
  std::span<Object> perColumn(CheckedSize count = 1) {
    return carve_.take<Object>(count * nrhs_, alignof(Object));
  }

  Slots<T> slots(int rows, CheckedSize count) {
    return {perColumn(count * rows).data(), rows, nrhs_};
  }
  DenseMatrix<T> block(int rows) { return slots(rows, 1)[0]; }

  // A block that only some variants of a method have.
  DenseMatrix<T> blockIf(bool present, int rows) {
    return present ? block(rows) : DenseMatrix<T>{};
  }

 private:
  Carver carve_;
  int nrhs_;
};

}  // namespace norv
