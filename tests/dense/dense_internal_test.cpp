// Sizes straddle every edge of the register tiles, and the line between our loops and the library.

#include "core/dense_operand.h"
#include "dense/blas.h"
#include "dense/lapack.h"
#include "dense/register_product.h"
#include "support/operands.h"

namespace norv::test {
namespace {

// The typed tests loop over these, and the triangular test picks one by number, so it relies on
// there being exactly three.
constexpr CBLAS_TRANSPOSE kOps[] = {CblasNoTrans, CblasTrans, CblasConjTrans};

// Each op undoes itself, so storing Op(op, a) and passing the same op to the routine makes it work
// on a itself.
Dense Op(CBLAS_TRANSPOSE op, const Dense& a) {
  return op == CblasNoTrans ? a : op == CblasTrans ? Transpose(a) : Adjoint(a);
}

// The triangle, with `other` in place of the rest.
Dense Triangle(Dense a, CBLAS_UPLO triangle, Number other) {
  for (int j = 0; j < a.columns(); ++j) {
    for (int i = 0; i < a.rows(); ++i) {
      // The diagonal is kept for either triangle. For a lower 2 x 2 only a(0, 1) is replaced, for
      // an upper one only a(1, 0).
      if (triangle == CblasLower ? i < j : i > j) a(i, j) = other;
    }
  }
  return a;
}

template <typename T>
struct Stored : Panel<T> {
  explicit Stored(const Dense& a) : Panel<T>(a, Layout::kStrided) {}
  // matrix() belongs to a base that depends on T, so the name is found only through this->.
  MatrixView<T> view() { return StoredView(this->matrix()); }
};

template <typename T>
void ExpectProduct(int m, int n, int depth, CBLAS_TRANSPOSE opA, CBLAS_TRANSPOSE opB,
                   Random& random) {
  // The shapes are those after the ops: op(A) is m x depth and op(B) is depth x n.
  SCOPED_TRACE(testing::Message() << m << " x " << n << " x " << depth << ", ops " << opA << opB);
  const Dense a = RandomDense<T>(m, depth, random);
  const Dense b = RandomDense<T>(depth, n, random);
  const Dense c = RandomDense<T>(m, n, random);
  const T alpha = random.element<T>();
  const T beta = random.chance(0.5) ? 0 : random.element<T>();
  // With beta zero, C starts as NaN. A routine that multiplied it by zero instead of overwriting
  // it would leave NaN in the result, and the comparison below would fail.
  Stored<T> A(Op(opA, a)), B(Op(opB, b)), C(beta == T(0) ? Number(NAN) * c : c);
  dense::Gemm(opA, opB, alpha, A.view(), B.view(), beta, C.view());
  const Dense expected = Number(alpha) * (a * b) + Number(beta) * c;
  // The bound grows with the operands and not with the result, so cancellation between the two
  // terms is not held against the routine.
  EXPECT_LE(Norm(C.value() - expected), 4 * kEpsilon<T> * (Norm(a) * Norm(b) + Norm(c)));
}

NORV_TYPED_SUITE(DenseLayer);

TYPED_TEST(DenseLayer, ProductsOfEveryShapeAndOp) {
  Random random(1);
  for (const CBLAS_TRANSPOSE opA : kOps) {
    for (const CBLAS_TRANSPOSE opB : kOps) {
      for (int trial = 0; trial < 12; ++trial) {
        // The lower limits are zero, so empty results and an empty inner dimension, where only
        // beta * C remains, can come up.
        ExpectProduct<TypeParam>(random.integer(0, 55), random.integer(0, 19),
                                 random.integer(0, 20), opA, opB, random);
      }
      // These three stretch one dimension each: the rows, the columns and the depth.
      ExpectProduct<TypeParam>(211, 1, 37, opA, opB, random);
      ExpectProduct<TypeParam>(7, 390, 5, opA, opB, random);
      ExpectProduct<TypeParam>(9, 33, 140, opA, opB, random);
    }
  }
  // For real elements 260 * 257 * 255 is 17,039,100, just over 256^3 = 16,777,216. A complex
  // product takes four real ones, so depth 64 gives 4 * 4,276,480 = 17,105,920, also just over.
  ExpectProduct<TypeParam>(260, 257, NorvIsComplex<TypeParam> ? 64 : 255, CblasNoTrans,
                           kAdjoint<TypeParam>, random);
}

TYPED_TEST(DenseLayer, LowerProductsLeaveTheUpperTriangleAlone) {
  using T = TypeParam;
  Random random(2);
  for (const auto& [m, n, depth] :
       {std::tuple(1, 1, 1), {7, 7, 3}, {61, 61, 9}, {70, 33, 130}, {400, 395, 2}}) {
    const Dense a = RandomDense<T>(m, depth, random);
    const Dense b = m == n ? a : RandomDense<T>(n, depth, random);
    // The sevens mark the part that must not be written. The lower triangle starts at zero, so
    // beta 0 and beta 1 below lead to the same expected result.
    const Dense c = Triangle(Dense(m, n), CblasLower, 7);
    Stored<T> A(a), B(b), C(c);
    // Herk multiplies A by its own adjoint, which is why b is a copy of a for square shapes. The
    // others have more rows than columns, so the result is a triangle with a rectangle below it.
    if (m == n) {
      dense::Herk(-1, A.view(), 0, C.view());
    } else {
      dense::LowerRegisterProduct(-1, A.view(), B.view(), 1, C.view());
    }
    const Dense expected = Triangle(-1.0 * (a * Adjoint(b)), CblasLower, 7);
    EXPECT_LE(Norm(C.value() - expected), 4 * kEpsilon<T> * Norm(a) * Norm(Adjoint(b)))
        << m << " x " << n;
  }
}

TYPED_TEST(DenseLayer, TriangularProductsAndTheSolvesThatUndoThem) {
  using T = TypeParam;
  Random random(3);
  // Bits 0 to 2 of the form choose side, triangle and diagonal, and form / 8 the op. Form 13 = 8 +
  // 4 + 1 is left, upper, unit, transposed.
  for (int form = 0; form < 24; ++form) {
    const CBLAS_SIDE side = form & 1 ? CblasLeft : CblasRight;
    const CBLAS_UPLO triangle = form & 2 ? CblasLower : CblasUpper;
    const CBLAS_DIAG diagonal = form & 4 ? CblasUnit : CblasNonUnit;
    const CBLAS_TRANSPOSE op = kOps[form / 8];
    for (const auto& [n, count] : {std::pair(1, 3), {4, 19}, {8, 1}, {21, 2}, {37, 18}}) {
      SCOPED_TRACE(testing::Message() << "form " << form << ", order " << n);
      // Dividing by n keeps the sum of a row from growing with the order, so the diagonal
      // dominates and the solve can recover b to within a few roundings.
      Dense a = 1.0 / n * RandomDense<T>(n, n, random);
      for (int i = 0; i < n; ++i)
        a(i, i) = diagonal == CblasUnit ? T(1) : T(2) + random.element<T>();
      const Dense t = Op(op, Triangle(a, triangle, 0));
      // A unit diagonal is implied and must not be read, so it turns to NaN, but only after t has
      // taken the ones from it.
      for (int i = 0; i < n && diagonal == CblasUnit; ++i) a(i, i) = NAN;
      const Dense b =
          side == CblasLeft ? RandomDense<T>(n, count, random) : RandomDense<T>(count, n, random);
      // NaN in the other triangle spreads to the result if a routine reads it.
      Stored<T> A(Triangle(a, triangle, NAN)), B(b);
      dense::Trmm(side, triangle, op, diagonal, A.view(), B.view());
      EXPECT_LE(RelativeError(B.value(), side == CblasLeft ? t * b : b * t), 8 * kEpsilon<T>);
      // B still holds the product, so the solve must bring back b. It inherits the rounding of the
      // product, hence the doubled bound.
      dense::Trsm(side, triangle, op, diagonal, A.view(), B.view());
      EXPECT_LE(RelativeError(B.value(), b), 16 * kEpsilon<T>);
    }
  }
}

// Beyond 256^3 multiply-adds, every build calls the library. The results are judged by their
// products with a vector, since the reference arithmetic would take too long to repeat them.
TYPED_TEST(DenseLayer, LargeOperandsGoToTheLibrary) {
  using T = TypeParam;
  Random random(5);
  // A triangle needs about half of n * n * 2n multiply-adds. That is 19,683,000 for 270, and 4 *
  // 4,913,000 = 19,652,000 real ones for 170, so either is beyond the limit.
  const int n = NorvIsComplex<T> ? 170 : 270;
  const int count = 2 * n;
  const Dense b = RandomDense<T>(n, count, random);
  const Dense v = RandomDense<T>(n, 1, random);
  Dense a = 1.0 / n * RandomDense<T>(n, n, random);
  for (int i = 0; i < n; ++i) a(i, i) = 2;

  Stored<T> C(a);
  dense::Herk(-1, Stored<T>(b).view(), 1, C.view());
  // Subtracting the stored a, not a itself, keeps the rounding to T out of the change. The part
  // above the diagonal can then be compared with zero exactly.
  Dense change = C.value() - Stored<T>(a).value();
  EXPECT_EQ(change, Triangle(change, CblasLower, 0));
  // Adding the adjoint counts the diagonal twice, so it is halved first.
  for (int i = 0; i < n; ++i) change(i, i) /= 2;
  // The parentheses matter: b is applied to vectors only, never multiplied by its adjoint.
  EXPECT_LE(RelativeError((change + Adjoint(change)) * v, -1.0 * (b * (Adjoint(b) * v))),
            32 * kEpsilon<T>);

  // With T lower triangular, T B and B^H T^H are each other's adjoint.
  const Dense expected = (Adjoint(v) * Triangle(a, CblasLower, 0)) * b;
  Stored<T> A(Triangle(a, CblasLower, NAN));
  for (const auto& [side, op] : {std::pair(CblasLeft, CblasNoTrans), {CblasRight, kAdjoint<T>}}) {
    Stored<T> B(Op(op, b));
    dense::Trmm(side, CblasLower, op, CblasNonUnit, A.view(), B.view());
    // For the right side, Op turns B^H T^H back into T B, so one expected row serves both sides.
    EXPECT_LE(RelativeError(Adjoint(v) * Op(op, B.value()), expected), 32 * kEpsilon<T>);
    dense::Trsm(side, CblasLower, op, CblasNonUnit, A.view(), B.view());
    EXPECT_LE(RelativeError(Op(op, B.value()), b), 32 * kEpsilon<T>);
  }
}

TYPED_TEST(DenseLayer, CholeskyRefusesEveryPivotThatIsNotPositive) {
  using T = TypeParam;
  Random random(4);
  for (const int n : {1, 13, 70}) {
    const Dense g = RandomDense<T>(n, n, random);
    // Adding the identity to g g^H keeps every eigenvalue at least 1, so the factorization must
    // succeed.
    Dense a = g * Adjoint(g) + Dense::Identity(n);
    Stored<T> A(a);
    ASSERT_TRUE(dense::Potf2(A.view()));
    // Only the lower triangle holds the factor, so whatever lies above is dropped before
    // multiplying.
    const Dense l = Triangle(A.value(), CblasLower, 0);
    EXPECT_LE(RelativeError(l * Adjoint(l), a), 8 * kEpsilon<T>);
    for (const double pivot : {0.0, -1.0, double(NAN)}) {
      // Only the last diagonal entry is spoiled, so the earlier pivots are good and the refusal
      // has to come at the last step. NaN needs its own case, since a test for "less than or equal
      // to zero" is false for it.
      a(n - 1, n - 1) = pivot;
      // Potf2 works in place, so each attempt gets a fresh copy.
      EXPECT_FALSE(dense::Potf2(Stored<T>(a).view())) << "order " << n << ", pivot " << pivot;
    }
  }
}

}  // namespace
}  // namespace norv::test
