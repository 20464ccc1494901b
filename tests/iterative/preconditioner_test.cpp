// The Jacobi and column-scaling preconditioners.

#include "iterative/problems.h"

namespace norv::test {
namespace {

// M^-1, or its adjoint, as the preconditioner applies it.
template <typename T>
Dense Inverse(NorvPreconditionerType type, NorvMatrix<T> A, CBLAS_TRANSPOSE trans = CblasNoTrans) {
  // The preconditioner acts on the unknowns, so its order is the number of columns of A, even if A
  // is rectangular. Applied to the identity of that order, it yields the whole operator as a dense
  // matrix.
  const int n = Meaning(A).columns;
  const NorvOpaquePreconditioner<T> preconditioner = NorvCreatePreconditioner(type, A);
  // The two panels differ in layout, so apply has to honour the attributes of its input and of its
  // output.
  Panel<T> X(Dense::Identity(n), Layout::kStrided), Y(n, n, Layout::kTransposed);
  preconditioner.apply(preconditioner.payload, trans, X.matrix(), Y.matrix());
  NorvCleanup(preconditioner);
  return Y.value();
}

NORV_TYPED_SUITE(Preconditioner);

TYPED_TEST(Preconditioner, ReadsEveryKindAndViewOfMatrix) {
  using T = TypeParam;
  Random random(1);
  for (const NorvMatrixKind kind :
       std::vector<NorvMatrixKind>{NorvOrdinary, NorvKindTriangular, NorvKindUnitTriangular,
                                   NorvSymmetric, kSelfAdjoint<T>}) {
    // Together, trial % 2 and trial % 3 run through six pairs of triangle and view, each of them
    // four times in 24 trials.
    for (int trial = 0; trial < 24; ++trial) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", trial " << trial);
      const int side = random.integer(1, 3);
      // The blocks have side rows and columns, so both dimensions are multiples of side. The kinds
      // other than NorvOrdinary get a square matrix.
      const int columns = side * random.integer(1, 5);
      const int rows = kind == NorvOrdinary ? side * random.integer(1, 5) : columns;
      Sparse<T> sparse(RandomTriplets<T>(rows, columns, 3, random),
                       {.lowerTriangle = trial % 2 == 0, .kind = kind}, side);
      sparse.appendBlock(sparse.rowCount, sparse.columnCount - 1, std::vector<T>(side * side, 9));
      const NorvMatrix<T> A = Viewed(sparse.matrix(), kViews[trial % 3]);

      // The expected Jacobi factors come from the diagonal before the view is applied, the column
      // lengths from the matrix as viewed.
      const Dense a = ToDense(Meaning(A)), stored = ToDense(Meaning(sparse.matrix()));
      Dense jacobi = Dense::Identity(a.columns()), scaling = jacobi;
      for (int j = 0; j < a.columns(); ++j) {
        // A column beyond the last row, or with a zero on the diagonal, keeps the factor 1 instead
        // of dividing by zero. The row test also keeps stored(j, j) in range when there are more
        // columns than rows.
        if (j < a.rows() && stored(j, j) != 0.0) jacobi(j, j) = 1.0 / stored(j, j);
        if (ColumnLength(a, j) > 0) scaling(j, j) = 1 / ColumnLength(a, j);
      }
      // For real types the adjoint is asked for as a plain transpose.
      const CBLAS_TRANSPOSE adjoint = NorvIsComplex<T> ? CblasConjTrans : CblasTrans;
      EXPECT_LT(RelativeError(Inverse(NorvPreconditionerJacobi, A), jacobi), 4 * kEpsilon<T>);
      EXPECT_LT(RelativeError(Inverse(NorvPreconditionerJacobi, A, adjoint), Adjoint(jacobi)),
                4 * kEpsilon<T>);
      EXPECT_LT(RelativeError(Inverse(NorvPreconditionerColumnScaling, A), scaling),
                8 * kEpsilon<T>);
    }
  }
}

TYPED_TEST(Preconditioner, LeavesColumnsOfExtremeNormUnscaled) {
  using T = TypeParam;
  // Lengths of half the threshold and of the largest finite number must both leave the factor at
  // 1.
  const double threshold = std::sqrt(kEpsilon<T>);
  Sparse<T> A(Diagonal({threshold / 2, threshold * 2, std::numeric_limits<NorvReal<T>>::max()}));
  const Dense scaling = Inverse(NorvPreconditionerColumnScaling, A.matrix());
  EXPECT_EQ(scaling(0, 0), 1.0);
  // A column of length 2t gets the factor 1 / (2t), and times the threshold t that is 0.5.
  EXPECT_NEAR(scaling(1, 1).real() * threshold, 0.5, 1e-6);
  EXPECT_EQ(scaling(2, 2), 1.0);
}

TEST(PreconditionerDeathTest, MisuseStops) {
  Sparse<double> A(Diagonal({1})), empty(Triplets{3, 0}, {.transposed = true});
  Sparse<Number> invalid(Diagonal({1}), {.kind = 5});
  EXPECT_STOPS(NorvCreatePreconditioner(NorvPreconditionerJacobi, empty.matrix()),
               "Bad matrix dimensions 0x3\n");
  EXPECT_STOPS(NorvCreatePreconditioner(NorvPreconditionerNone, A.matrix()),
               "Cannot create a preconditioner of type 'NorvPreconditionerNone'.\n");
  EXPECT_STOPS(NorvCreatePreconditioner(NorvPreconditionerUser, A.matrix()),
               "User must create their own instance of type 'NorvPreconditionerUser'.\n");
  EXPECT_STOPS(NorvCreatePreconditioner(-1, A.matrix()),
               "type (-1) is not a valid NorvPreconditionerType.\n");
  EXPECT_STOPS(NorvCreatePreconditioner(NorvPreconditionerColumnScaling, invalid.matrix()),
               "attributes.kind (5) is not a valid NorvMatrixKind.\n");
  // The caller made this one, so the library has nothing of its own to release and stops.
  EXPECT_STOPS(NorvCleanup(NorvOpaquePreconditioner_Double{NorvPreconditionerUser}),
               "Cannot cleanup this kind of Preconditioner.\n");
}

}  // namespace
}  // namespace norv::test
