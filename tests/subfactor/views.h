// A view that cleans up after itself, and shows the matrices that it multiplies and solves by.
#pragma once

#include "support/operands.h"

#include <norv/norv.h>
#include "support/factored.h"

namespace norv::test {

enum class Operation { kMultiply, kSolve };

template <typename T>
class Piece {
 public:
  Piece(NorvSubfactorType type, const NorvOpaqueFactorization<T>& factored, int order)
      : Piece(type, factored, order, order) {}
  // Takes over the reference that the new view holds. The caller states the dimensions, which are
  // not checked against the view.
  Piece(NorvSubfactorType type, const NorvOpaqueFactorization<T>& factored, int m, int n)
      : Piece(NorvCreateSubfactor(type, factored), m, n) {}
  Piece(const Piece&) = delete;
  ~Piece() { NorvCleanup(handle); }

  // The result holds its own reference, so either piece may go first. Both other views swap the
  // dimensions.
  Piece viewed(View view) const {
    const bool plain = view == View::kPlain;
    return {NewView(handle, view), plain ? rows : columns, plain ? columns : rows};
  }

  Dense matrix() const { return matrixOf(Operation::kMultiply); }
  Dense inverse() const { return matrixOf(Operation::kSolve); }

  // Applies the piece to an identity, so that the columns of the result are those of the matrix.
  // For a 10 x 4 piece, multiplying takes the identity of order 4 and gives 10 x 4; solving takes
  // order 10 and gives 4 x 10.
  Dense matrixOf(Operation operation) const {
    const bool solves = operation == Operation::kSolve;
    Panel<T> result(solves ? columns : rows, solves ? rows : columns);
    Panel<T> identity(Dense::Identity(solves ? rows : columns));
    apply(operation, identity.matrix(), result.matrix());
    return result.value();
  }

  // The arguments choose the overload: one operand or two, with or without a workspace.
  void apply(Operation operation, auto... arguments) const {
    operation == Operation::kSolve ? NorvSolve(handle, arguments...)
                                   : NorvMultiply(handle, arguments...);
  }

  const NorvOpaqueSubfactor<T> handle;
  const int rows;
  const int columns;

 private:
  Piece(const NorvOpaqueSubfactor<T>& view, int m, int n) : handle(view), rows(m), columns(n) {}
};

}  // namespace norv::test
