// The factor is that of P_r D_r A D_c P_c^T, which is block lower triangular. So a solve permutes
// and scales, substitutes through the singletons and the diagonal blocks, and undoes the
// permutation and scaling of the other axis. A conjugated system is solved by conjugating on the
// way in and out.

#include "lu/solve.h"

#include "core/attributes.h"
#include "core/carver.h"
#include "core/dense_operand.h"
#include "dense/lapack.h"
#include "lu/factor.h"
#include "lu/sweeps.h"

namespace norv {
namespace {

// The way between the caller's numbering of the rows, or the columns, and the factor's.
template <Element T>
struct Transform {
  // From a block index of the caller's to its position in the factor. With blockSize 2 and
  // positions[3] = 5, the caller's scalars 6 and 7 pair with the factor's 10 and 11.
  std::span<const int32_t> positions;
  // Indexed by the factor's scalar positions, not by the caller's. Null means unscaled.
  const Real<T>* scaling;
  int blockSize;
  bool conjugate;

  // Drops the positions past the end of `to`, which occur when this axis has more lines than the
  // factor. The test also keeps apply from reading beyond the scale factors.
  void gather(OperandView<T> from, MatrixView<T> to) const {
    forEach(to.columns(), [&](int i, int index, int r) {
      if (index < to.rows()) to(index, r) = apply(from(i, r), index);
    });
  }

  // Multiplies by the scale factors just as gather does, and does not divide: the scaled system
  // has unknowns y with x = D y, where D is the scaling of this axis.
  void scatter(MatrixView<T> from, OperandView<T> to) const {
    forEach(from.columns(), [&](int i, int index, int r) {
      to(i, r) = index < from.rows() ? apply(from(index, r), index) : T(0);
    });
  }

 private:
  // The scale factors are real, so conjugating before or after scaling gives the same value.
  T apply(T value, int index) const {
    return ConjIf(conjugate, scaling ? scaling[index] * value : value);
  }

  void forEach(int rightHandSides, auto visit) const {
    SpecialiseForOne(blockSize, [&](auto side) {
      for (int r = 0; r < rightHandSides; ++r) {
        for (int block = 0; block < std::ssize(positions); ++block) {
          for (int i = 0; i < side; ++i) visit(block * side + i, positions[block] * side + i, r);
        }
      }
    });
  }
};

// Block substitution. Side is the type of the block size, so that size 1 needs no inner loops.
template <Element T, typename Side>
class Substitution {
 public:
  // space.b is the running right-hand side and is used up on the way, while space.x collects the
  // solution.
  Substitution(const LUFactor<T>& factor, const LUSolveSpace<T>& space, Side side)
      : factor_(factor), symbolic_(factor.symbolic), space_(space), side_(side) {}

  // Once a part of x is known, its products are subtracted from the later rows of b. Each solve
  // thus finds its own part of b complete, which holds only in this order of positions.
  void forward() const {
    for (int j = 0; j < symbolic_.middleBegin(); ++j) forwardSingleton(j);
    for (int d = 0, end = 0; d < symbolic_.diagonalBlockCount; ++d) {
      // Supernodes begin to end - 1 make up diagonal block d. With supernodeStart {0, 2, 3, 6} and
      // diagonalBlockStart {0, 3, 6}, block 0 gets supernodes 0 and 1, and block 1 gets supernode
      // 2.
      const int begin = end;
      while (symbolic_.supernodeStart[end] < symbolic_.diagonalBlockStart[d + 1]) ++end;
      SolveLUDiagonalBlock(factor_, begin, end, space_);
      // Reads the x that the block solve has just written. No coupling block is skipped here,
      // because the block's own factors are applied by that solve.
      for (int j = symbolic_.supernodeStart[begin]; j < symbolic_.supernodeStart[end]; ++j)
        updateLaterRows(j, 0);
    }
    for (int j = symbolic_.middleEnd(); j < symbolic_.blockDimension; ++j) forwardSingleton(j);
  }

  // The mirror of forward, from the last position to the first. Here a part of b first collects
  // the products with the x of later rows, and only then is solved. The transpose is a plain one,
  // as Transform does any conjugating.
  void backwardTransposed() const {
    for (int j = symbolic_.blockDimension - 1; j >= symbolic_.middleEnd(); --j)
      backwardSingleton(j);
    // Finds the same ranges as forward, from the other end. With the arrays of the example there,
    // block 1 gets begin 2 and end 3, then block 0 gets begin 0 and end 2.
    for (int d = symbolic_.diagonalBlockCount - 1, begin = symbolic_.supernodeCount; d >= 0; --d) {
      const int end = begin;
      while (symbolic_.supernodeStart[begin] > symbolic_.diagonalBlockStart[d]) --begin;
      for (int j = symbolic_.supernodeStart[begin]; j < symbolic_.supernodeStart[end]; ++j)
        updateFromLaterRows(j, 0);
      SolveLUDiagonalBlockTransposed(factor_, begin, end, space_);
    }
    for (int j = symbolic_.middleBegin() - 1; j >= 0; --j) backwardSingleton(j);
  }

 private:
  // The skipped first block of the column is the place of the pivot, which solveSingleton applies;
  // subtracting it too would count it twice.
  void forwardSingleton(int position) const {
    solveSingleton(position, CblasNoTrans);
    updateLaterRows(position, 1);
  }

  void backwardSingleton(int position) const {
    updateFromLaterRows(position, 1);
    solveSingleton(position, CblasTrans);
  }

  void solveSingleton(int position, CBLAS_TRANSPOSE op) const {
    const MatrixView<T> pivot = factor_.singletonBlock(position);
    const MatrixView<T> b = space_.b.rowBlock(position * side_, side_);
    const MatrixView<T> x = space_.x.rowBlock(position * side_, side_);
    // A pivot of size 1 is stored as its reciprocal, so 4 is kept as 0.25 and b = 8 gives x = 2.
    // Transposing changes nothing here, and op is not needed.
    if (side_ == 1) {
      for (int r = 0; r < x.columns(); ++r) x(0, r) = b(0, r) * pivot(0, 0);
    } else {
      // Getrs overwrites its right-hand side with the solution, so it works on a copy in x.
      CopyDenseMatrix(AsMatrix(b), AsMatrix(x));
      dense::Getrs(op, pivot, factor_.singletonPivots(position), x);
    }
  }

  void updateLaterRows(int position, int skipped) const {
    forEachCoupling(position, skipped, [&](int i, int j, T value, int r) {
      space_.b(i, r) -= value * space_.x(j, r);
    });
  }

  void updateFromLaterRows(int position, int skipped) const {
    forEachCoupling(position, skipped, [&](int i, int j, T value, int r) {
      space_.b(j, r) -= value * space_.x(i, r);
    });
  }

  // Calls visit(row, column, value, right-hand side) for a column of the coupling part, without its
  // first `skipped` blocks.
  void forEachCoupling(int position, int skipped, auto visit) const {
    const int64_t end = symbolic_.couplingColumnStart[position + 1];
    for (int64_t q = symbolic_.couplingColumnStart[position] + skipped; q < end; ++q) {
      // The coupling part keeps its row indices in the numbering of the matrix, while b and x are
      // in that of the factor.
      const int row = symbolic_.rowPosition[symbolic_.couplingRowIndex[q]];
      const MatrixView<T> block = BlockAt(factor_.storage.couplingValues, q, side_);
      for (int r = 0; r < space_.b.columns(); ++r) {
        for (int j = 0; j < side_; ++j) {
          for (int i = 0; i < side_; ++i)
            visit(row * side_ + i, position * side_ + j, block(i, j), r);
        }
      }
    }
  }

  const LUFactor<T>& factor_;
  const LUSymbolicRecord& symbolic_;
  const LUSolveSpace<T>& space_;
  Side side_;
};

// Takes three pieces of rows * rightHandSides elements, which is what the factor 3 in
// solveWorkspacePerRightHandSide pays for.
template <Element T>
LUSolveSpace<T> CarveSolveSpace(Carver carve, int rows, int rightHandSides) {
  const CheckedSize count = CheckedSize(rows) * rightHandSides;
  return {{carve.take<T>(count), rows, rightHandSides},
          {carve.take<T>(count), rows, rightHandSides},
          carve.take<T>(count)};
}

}  // namespace

template <Element T>
void SolveLU(const NorvOpaqueFactorization<T>& factored, const DenseMatrix<T>* b,
             const DenseMatrix<T>& x, std::span<std::byte> workspace) {
  const LUFactor<T> factor(factored);
  const LUSymbolicRecord& symbolic = factor.symbolic;
  const LUFactorStorage<T>& storage = factor.storage;
  const bool transposed = factored.attributes.transposed;
  // If both the requested system and the stored factor are conjugated, the two cancel out and the
  // values pass unchanged. Only a mismatch needs conjugating.
  const bool conjugate = IsConjugated(factored.attributes) != storage.standsForConjugate;
  const Transform<T> rows = {symbolic.rowPosition, storage.rowScaling, factor.blockSize, conjugate};
  const Transform<T> columns = {symbolic.columnPosition, storage.columnScaling, factor.blockSize,
                                conjugate};
  // All substitution happens in this space. The caller's x is written only by the final scatter,
  // after the right-hand side has been read, which is what makes solving in place work.
  const LUSolveSpace<T> space =
      CarveSolveSpace<T>(Carver(workspace), int(symbolic.scalarDimension), ShapeOf(x).columns);

  (transposed ? columns : rows).gather(b ? *b : x, space.b);
  SpecialiseForOne(factor.blockSize, [&](auto side) {
    const Substitution substitution(factor, space, side);
    transposed ? substitution.backwardTransposed() : substitution.forward();
  });
  // Substitution stops at blockDimension, so the positions behind it are carried over from b. With
  // blockDimension 8, block size 2 and scalarDimension 20, these are 16 to 19.
  const int firstIgnored = symbolic.blockDimension * factor.blockSize;
  CopyDenseMatrix(AsMatrix(space.b.trailing(firstIgnored, 0)),
                  AsMatrix(space.x.trailing(firstIgnored, 0)));
  (transposed ? rows : columns).scatter(space.x, x);
}

#define NORV_INSTANTIATE(T, Suffix)                                               \
  template void SolveLU(const NorvOpaqueFactorization<T>&, const DenseMatrix<T>*, \
                        const DenseMatrix<T>&, std::span<std::byte>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
