// Sparse products of every kind, view and layout, against dense arithmetic.

#include "support/callbacks.h"
#include "support/operands.h"

#include <norv/norv.h>

namespace norv::test {
namespace {

template <typename T>
std::vector<NorvMatrixKind> Kinds() {
  std::vector<NorvMatrixKind> kinds = {NorvOrdinary, NorvKindTriangular, NorvKindUnitTriangular,
                                       NorvSymmetric};
  // Hermitian is added for complex elements only.
  if (NorvIsComplex<T>) kinds.push_back(NorvHermitian);
  return kinds;
}

// Both triangles filled, rows unsorted, with a repeated block and two outside the matrix.
template <typename T>
Sparse<T> UntidyMatrix(NorvMatrixKind kind, bool lower, int blockSize, Random& random) {
  const int rows = 7;
  // Kinds other than ordinary require a square matrix.
  const int columns = kind == NorvOrdinary ? 5 : rows;
  Sparse<T> a(RandomTriplets<T>(rows * blockSize, columns * blockSize, 3.0, random),
              {.lowerTriangle = lower, .kind = kind}, blockSize);
  // Each of these blocks goes to column 2, which exists in both shapes. Row 2 occurs twice for the
  // repeat, while -1 and 7 lie just outside either end.
  for (const int row : {2, 2, -1, rows}) {
    std::vector<T> block(blockSize * blockSize);
    for (T& element : block) element = random.element<T>();
    a.appendBlock(row, 2, block);
  }
  // Shuffling comes last so that the added blocks are mixed in with the rest.
  a.shuffleColumns(random);
  return a;
}

// Checks the overwriting and the adding product against dense arithmetic, for one and for three
// right-hand sides and each pairing of layouts.
template <typename T>
void ExpectProducts(NorvMatrix<T> A, Random& random) {
  const Dense a = ToDense(Meaning(A));
  const T alpha = random.element<T>();
  for (const int count : {1, 3}) {
    const Dense x = RandomDense<T>(a.columns(), count, random);
    const Dense y = RandomDense<T>(a.rows(), count, random);
    // The bound grows with the operands, as rounding errors do, so one factor of 4 epsilon serves
    // the different shapes and kinds.
    const double tolerance = 4 * kEpsilon<T> * (Norm(a) * Norm(x) + Norm(y));
    for (const Layout xLayout : kLayouts) {
      for (const Layout yLayout : kLayouts) {
        Panel<T> X(x, xLayout), overwritten(a.rows(), count, yLayout), added(y, yLayout);
        NorvMultiply(A, X.matrix(), overwritten.matrix());
        NorvMultiplyAdd(alpha, A, X.matrix(), added.matrix());
        EXPECT_LE(Norm(overwritten.value() - a * x), tolerance);
        EXPECT_LE(Norm(added.value() - (y + Number(alpha) * (a * x))), tolerance);
      }
    }
  }
}

NORV_TYPED_SUITE(Multiply);

TYPED_TEST(Multiply, AgreesWithDenseArithmetic) {
  Random random(1);
  for (const NorvMatrixKind kind : Kinds<TypeParam>()) {
    for (const bool lower : {false, true}) {
      for (const int blockSize : {1, 2, 3}) {
        Sparse<TypeParam> a = UntidyMatrix<TypeParam>(kind, lower, blockSize, random);
        for (const View view : kViews) {
          SCOPED_TRACE(testing::Message()
                       << "kind " << kind << ", lower " << lower << ", block size " << blockSize
                       << ", view " << int(view));
          ExpectProducts(Viewed(a.matrix(), view), random);
        }
      }
    }
  }
}

TYPED_TEST(Multiply, EveryOverloadTakesLiteralsAndBraces) {
  using T = TypeParam;
  Sparse<T> a({1, 1, {{0, 0, 3}}});
  T x = 1;
  T y = 0;
  // Each call continues from the y that the one before left: 3, then 2 * 3 = 6, 6 + 3 = 9, 9 - 2 *
  // 3 = 3, 4 * 3 = 12 and 12 + 3 = 15. The order of the calls therefore matters.
  const auto expect = [&](double expected) { EXPECT_EQ(y, T(expected)); };
  NorvMultiply(a.matrix(), {1, &x}, {1, &y}), expect(3);
  NorvMultiply(2, a.matrix(), {1, &x}, {1, &y}), expect(6);
  NorvMultiplyAdd(a.matrix(), {1, &x}, {1, &y}), expect(9);
  NorvMultiplyAdd(-2.0, a.matrix(), {1, &x}, {1, &y}), expect(3);
  NorvMultiply(4, a.matrix(), {1, 1, 1, {}, &x}, {1, 1, 1, {}, &y}), expect(12);
  NorvMultiplyAdd(a.matrix(), {1, 1, 1, {}, &x}, {1, 1, 1, {}, &y}), expect(15);

  // A factor of zero is not a shortcut that could hide a NaN.
  a.values[0] = NAN;
  // Zero times NaN is NaN, whereas a product that skipped the work would leave a 0 here.
  NorvMultiply(0, a.matrix(), {1, &x}, {1, &y});
  EXPECT_TRUE(std::isnan(std::real(y)));
}

TYPED_TEST(Multiply, AlphaReachesNoRowWithoutEntries) {
  using T = TypeParam;
  for (const NorvMatrixKind kind : {NorvOrdinary, NorvKindTriangular, NorvSymmetric}) {
    for (const bool transposed : {false, true}) {
      Sparse<T> empty({1, 1}, {.transposed = transposed, .kind = kind});
      T x = 1;
      T y = 7;
      // Infinity times an empty sum of zero is NaN, so y keeps its 7 only if alpha is not applied
      // to a row without entries.
      NorvMultiplyAdd(INFINITY, empty.matrix(), {1, &x}, {1, &y});
      EXPECT_EQ(y, T(7));
      NorvMultiply(-1, empty.matrix(), {1, &x}, {1, &y});
      // Scaling a zero by -1 would give -0.0, which compares equal to 0; hence the separate look
      // at the sign.
      EXPECT_TRUE(y == T(0) && !std::signbit(std::real(y))) << y;
    }
  }
}

// The operands have no arrays, so a write before the refusal would end in another kind of death.
TEST(MultiplyDeathTest, RefusesOperandsThatDoNotFit) {
  Sparse<double> a({6, 4}, {}, 2);
  const NorvMatrix_Double A = a.matrix();
  // The order of the checks is part of the expectation. In the first case both strides are too
  // short and in the fifth both sizes are wrong, and each time Y is reported. In the third, X is
  // transposed, so its 5 rows count as right-hand sides against the 4 of Y.
  const struct {
    DenseMatrix_Double x, y;
    const char* message;
  } cases[] = {
      {{4, 1, 3}, {6, 1, 5}, "Y.columnStride (5) must be at least Y.rowCount (6).\n"},
      {{4, 1, 3}, {6, 1, 6}, "X.columnStride (3) must be at least X.rowCount (4).\n"},
      {{5, 4, 5, {.transposed = true}},
       {6, 4, 6},
       "Y (6x4) and X (4x5) do not represent the same number of right-hand sides.\n"},
      {{4, 0, 4}, {6, 0, 6}, "Y (6x0) must represent at least one right-hand side.\n"},
      {{3, 1, 3}, {5, 1, 5}, "Y (size 5x1) does not match dimensions of matrix A (4 x 6).\n"},
      {{3, 1, 3}, {6, 1, 6}, "X (size 3x1) does not match dimensions of matrix A (4 x 6).\n"},
  };
  for (const auto& c : cases) EXPECT_STOPS(NorvMultiply(A, c.x, c.y), c.message);

  using Vector = DenseVector_Double;
  // Both vectors have the wrong length, and here x is the one reported first.
  EXPECT_STOPS(NorvMultiply(A, Vector{3}, Vector{5}),
               "Matrix dimensions (6x4) do not match x vector dimensions 3x1\n");
  // The transpose is 4x6, so an x of 6 fits and only y is wrong.
  EXPECT_STOPS(NorvMultiplyAdd(NorvGetTranspose(A), Vector{6}, Vector{5}),
               "Matrix dimensions (4x6) do not match y vector dimensions 5x1\n");

  a.attributes.kind = NorvSymmetric;
  // The matrix is requested again because A was made before the kind changed.
  EXPECT_STOPS(NorvMultiply(a.matrix(), Vector{4}, Vector{6}),
               "attributes.kind must be NorvOrdinary if matrix is not square.\n");
  Sparse<std::complex<float>> z({2, 2}, {.kind = 5});
  EXPECT_STOPS(NorvMultiply(z.matrix(), {2, 1, 2}, {2, 1, 2}),
               "attributes.kind (5) is not a valid NorvMatrixKind.\n");
}

}  // namespace
}  // namespace norv::test
