// What the entry points of the direct methods take and refuse, whatever the family.

#include "direct/systems.h"
#include "support/callbacks.h"

namespace norv::test {
namespace {

using Vector = DenseVector_Double;
using Matrix = DenseMatrix_Double;

// Patterns without arrays: the checks come before anything reads them.
template <typename Attributes>
struct Refusal {
  // Some of the cases use numbers that are no valid type, such as 5 and 42, to reach the check of
  // the type itself.
  NorvFactorizationType type;
  NorvBasicStructure<Attributes> structure;
  // Compared as a whole, so wording, numbers and line end are all fixed.
  const char* message;
};

// The kind is given as a number in the tables, which also allows values that name no kind, such as
// 4.
template <typename Attributes = NorvAttributes_t>
NorvBasicStructure<Attributes> Pattern(int rows, int columns, NorvMatrixKind kind,
                                       uint8_t blockSize = 1) {
  return {rows, columns, nullptr, nullptr, {.kind = kind}, blockSize};
}

// The two lists go to different entry points, the analysis of a pattern and the factorization of a
// matrix in one call. These word their checks differently, so a case belongs to one list only.
template <typename T>
void ExpectRefusals(std::initializer_list<Refusal<NorvAttributesFor<T>>> symbolic,
                    std::initializer_list<Refusal<NorvAttributesFor<T>>> oneShot) {
  const Watch watch;
  for (const auto& [type, structure, message] : symbolic) {
    // The analysis returns its refusal as a status, and the text arrives separately through the
    // handler in the options.
    EXPECT_EQ(NorvFactor(type, structure, watch.options()).statusCode, NorvStatusBadArgument);
    EXPECT_EQ(watch.takeMessage(), message);
  }
  for (const auto& [type, structure, message] : oneShot) {
    // Only the structure is given, so the values are null and the refusal must come before they
    // are needed.
    const auto factored = NorvFactor(type, NorvMatrix<T>{structure}, watch.options(), {});
    EXPECT_EQ(factored.statusCode, NorvStatusBadArgument);
    // The symbolic part inside the result must carry the failure too, since callers can take it
    // out and use it by itself.
    EXPECT_EQ(factored.symbolicFactorization.statusCode, NorvStatusBadArgument);
    EXPECT_EQ(watch.takeMessage(), message);
    // A refused result still has to be accepted by the cleanup.
    NorvCleanup(factored);
  }
}

// The order of checks shows where a case breaks two rules: the 2 x 3 pattern of kind 0 is refused
// for its kind, not its shape. In the last symbolic case 2^30 fits an int, but two rows per block
// make 2^31 = 2147483648, one more than the largest int, so the product has to be formed in a
// wider type.
TEST(FactorArguments, RealPatternsAndMatrices) {
  ExpectRefusals<double>(
      {{40, Pattern(2, 0, 0), ".structure.columnCount must be greater than 0.\n"},
       {40, Pattern(-1, 2, 0), ".structure.rowCount must be non-negative.\n"},
       {0, Pattern(2, 3, 0), "Requested symmetric factorization of non-symmetric matrix.\n"},
       {0, Pattern(2, 3, 3),
        "Matrix supposed to be symmetric (Hermitian), but rowCount != columnCount.\n"},
       {5, Pattern(2, 2, 3), "Factorization type (5) is not a valid NorvFactorizationType.\n"},
       {80, Pattern(2, 2, 0, 0), ".structure.blockSize must be > 0, but is 0.]n"},
       {0, Pattern(1 << 30, 1 << 30, 3, 2),
        ".structure has a dimension (2147483648) too large to represent as `int`.\n"}},
      {{0, Pattern(0, 0, 3), "Matrix.structure.rowCount must be > 0, but is 0.\n"},
       {0, Pattern(1, -2, 3), "Matrix.structure.columnCount must be > 0, but is -2.\n"},
       {0, Pattern(1, 2, 3, 0), "Matrix.structure.blockSize must be > 0, but is 0.]n"},
       {80, Pattern(1, 2, 3),
        "Matrix.structure.attributes.kind=NorvSymmetric, but Matrix.structure.rowCount (1) != "
        "Matrix.structure.columnCount (2).\n"},
       {0, Pattern(2, 2, 0),
        "Cannot perform symmetric matrix factorization of non-symmetric matrix.\n"},
       {42, Pattern(2, 2, 3), "Factorization type (42) is not a valid NorvFactorizationType.\n"}});
}

TEST(FactorArguments, ComplexPatternsAndMatrices) {
  // Fixes the complex attributes, which could not be deduced from the arguments, and leaves the
  // block size at 1.
  const auto pattern = [](int rows, int columns, NorvMatrixKind kind) {
    return Pattern<NorvComplexAttributes_t>(rows, columns, kind);
  };
  // Complex matrices have two mirrored kinds. Kind 3 is well formed but refused by the
  // factorization of type 0, which wants a Hermitian matrix, whereas 4 is no kind at all.
  ExpectRefusals<std::complex<float>>(
      {{0, pattern(2, 2, 0),
        "Requested symmetric factorization of non-symmetric (Hermitian) matrix.\n"},
       {80, pattern(2, 2, 4), "attributes.kind (4) is not a valid NorvMatrixKind.\n"}},
      {{40, pattern(1, 2, 7),
        "Matrix.structure.attributes.kind=NorvHermitian, but Matrix.structure.rowCount (1) != "
        "Matrix.structure.columnCount (2).\n"},
       {0, pattern(2, 2, 3),
        "Cannot perform Hermitian matrix factorization of non-Hermitian matrix.\n"},
       {80, pattern(2, 2, 4), "attributes.kind (4) is not a valid NorvMatrixKind.\n"}});
}

TEST(HermitianFactorization, RefusesComplexSymmetricValuesAndMixedViews) {
  const Watch watch;
  System<Number> system(NorvFactorizationLLT, 2);
  auto factored = NorvFactor(NorvFactorizationLLT, system.stored.matrix(), watch.options(), {});

  // Only the kind changes. The arrays stay those that were factored a moment ago, so nothing but
  // the attribute can cause the refusals that follow.
  system.stored.attributes.kind = NorvSymmetric;
  const char* const message =
      "Cannot perform Hermitian matrix factorization of non-Hermitian matrix.\n";
  EXPECT_EQ(NorvFactor(factored.symbolicFactorization, system.stored.matrix()).statusCode,
            NorvStatusBadArgument);
  EXPECT_EQ(watch.takeMessage(), message);
  // The same mistake that came back as a status from NorvFactor stops the program here, although a
  // handler was given.
  EXPECT_STOPS(NorvRefactor(system.stored.matrix(), &factored), message);

  // Transposing a conjugate transpose would leave the plain conjugate, which neither kind of view
  // can express, so both orders of mixing are refused.
  EXPECT_STOPS(NorvGetTranspose(NorvGetConjugateTranspose(factored)),
               "Cannot transpose factor marked as conjugate transposed\n");
  EXPECT_STOPS(NorvGetConjugateTranspose(NorvGetTranspose(factored)),
               "Cannot conjugate transpose factor marked as transposed\n");
  NorvCleanup(factored);
}

// The QR factorization of a 3 x 2 matrix, whose two dimensions tell the messages' numbers apart.
class TallFactorization : public testing::Test {
 protected:
  // The body runs before the members are destroyed, so the matrix and the watch are still there
  // when the factor is released.
  ~TallFactorization() override { NorvCleanup(factored); }

  // Members are initialized in this order: the factorization needs the options of the watch and
  // the arrays of the matrix, so it must stay last.
  const Watch watch;
  // The rows are (2, 0), (0, 4) and (0, 3). With x = (1, 2) they give (2, 8, 6), the right-hand
  // side of the tests, so the least-squares residual is zero.
  Sparse<double> a{{3, 2, {{0, 0, 2}, {1, 1, 4}, {2, 1, 3}}}};
  NorvOpaqueFactorization_Double factored =
      NorvFactor(NorvFactorizationHouseholderQR, a.matrix(), watch.options(), {});
};

TEST_F(TallFactorization, EveryShapeOfSolveGivesTheSameAnswer) {
  // Enough for one right-hand side: the fixed part plus one share.
  Buffer buffer(factored.solveWorkspaceBase + factored.solveWorkspacePerRightHandSide);
  std::vector<double> b, x;
  // The operands come as functions because the vectors are assigned anew in each round, which may
  // move their storage. The pointers are therefore taken after the assignment.
  const auto expectSolves = [&](auto... operands) {
    for (const bool lent : {false, true}) {
      b = {2, 8, 6};
      // x starts as a copy of b for the solves in place. The others overwrite its first two
      // entries.
      x = {2, 8, 6};
      const int allocations = watch.allocationCount();
      lent ? NorvSolve(factored, operands()..., buffer.data()) : NorvSolve(factored, operands()...);
      // A lent workspace must make the solve free of allocations; without one it takes a single
      // block.
      EXPECT_EQ(watch.allocationCount() - allocations, lent ? 0 : 1);
      EXPECT_NEAR(x[0], 1, 1e-15);
      EXPECT_NEAR(x[1], 2, 2e-15);
      EXPECT_EQ(b, (std::vector<double>{2, 8, 6}));
    }
  };
  // In place, the vector has the longer length, 3. It brings the right-hand side in and returns
  // the solution in its first two entries.
  expectSolves([&] { return Vector{3, x.data()}; });
  expectSolves([&] { return Vector{3, b.data()}; }, [&] { return Vector{2, x.data()}; });
  // One row of three columns, marked as transposed, stands for a single right-hand side of length
  // 3.
  expectSolves([&] { return Matrix{1, 3, 1, {.transposed = true}, x.data()}; });
  expectSolves(
      [&] {
        return Matrix{3, 1, 3, {}, b.data()};
      },
      [&] {
        return Matrix{2, 1, 2, {}, x.data()};
      });
}

TEST_F(TallFactorization, NormalEquationsTakeOperandsOfEitherLengthThroughAWideView) {
  // The normal equations have the matrix diag(4, 4 * 4 + 3 * 3) = diag(4, 25), so the right-hand
  // side (4, 50) gives (1, 2).
  const auto tall = NorvFactor(NorvFactorizationCholeskyOfAtA, a.matrix(), watch.options(), {});
  const auto wide = NorvGetTranspose(tall);
  // The system is 2 x 2, yet the wide view also takes operands of length 3.
  for (const int rows : {2, 3}) {
    std::vector<double> b = {4, 50, 7}, x = {0, 0, 0};
    NorvSolve(wide, Vector{rows, b.data()}, Vector{rows, x.data()});
    EXPECT_NEAR(x[0], 1, 1e-15);
    EXPECT_NEAR(x[1], 2, 2e-15);
    // With three rows the surplus entry of b, 7, is carried over to x. With two rows x[2] lies
    // outside the operand and keeps its zero.
    EXPECT_EQ(x[2], rows == 3 ? 7 : 0);
  }
  // Without the view, length 3 is refused.
  NorvSolve(tall, Vector{3}, Vector{3});
  EXPECT_EQ(watch.takeMessage(),
            "x (size 3x1) does not match dimensions of matrix factorization Factored (2 x 2).\n");
  NorvCleanup(wide);
  NorvCleanup(tall);
}

// The operands have no arrays, so nothing can have been written.
TEST_F(TallFactorization, SolveRefusesOperandsThatDoNotFit) {
  const auto refusal = [&](auto... operands) {
    NorvSolve(factored, operands...);
    return watch.takeMessage();
  };
  // Many of these operands break more than one rule, which pins the order of the checks. Here
  // there are no columns either, but the stride is reported first.
  EXPECT_EQ(refusal(Matrix{3, 0, 2}), "XB.columnStride (2) must be at least XB.rowCount (3).\n");
  EXPECT_EQ(refusal(Matrix{2, 0, 2}), "XB (2x0) must represent at least one right-hand side.\n");
  // In place, the operand needs the larger dimension, max(3, 2) = 3, to hold both the right-hand
  // side and the solution.
  EXPECT_EQ(
      refusal(Matrix{2, 1, 2}),
      "XB (2x1) is not consistent with largest dimension of matrix factorization Factored (3).\n");
  // X has too small a stride as well, but B is looked at first.
  EXPECT_EQ(refusal(Matrix{3, 1, 2}, Matrix{2, 1, 1}),
            "B.columnStride (2) must be at least B.rowCount (3).\n");
  // B is also too short for three rows, yet the differing column counts come first.
  EXPECT_EQ(refusal(Matrix{2, 1, 2}, Matrix{2, 2, 2}),
            "B (2x1) and X (2x2) do not represent the same number of right-hand sides.\n");
  // Both lengths are wrong, and B is named.
  EXPECT_EQ(refusal(Matrix{2, 1, 2}, Matrix{3, 1, 3}),
            "B (size 2x1) does not match dimensions of matrix factorization Factored (3 x 2).\n");
  EXPECT_EQ(refusal(Matrix{3, 1, 3}, Matrix{3, 1, 3}),
            "X (size 3x1) does not match dimensions of matrix factorization Factored (3 x 2).\n");
  EXPECT_EQ(refusal(Vector{2}),
            "xb.count (2) is not equal to largest dimension of matrix factorization Factored.\n");
  // Vectors go the other way round: with both lengths wrong, x is named.
  EXPECT_EQ(refusal(Vector{2}, Vector{3}),
            "x (size 3x1) does not match dimensions of matrix factorization Factored (3 x 2).\n");
  EXPECT_EQ(refusal(Vector{2}, Vector{2}),
            "b (size 2x1) does not match dimensions of matrix factorization Factored (3 x 2).\n");
  // The cast makes this argument a workspace pointer. A plain nullptr would pass through the
  // generic lambda as nullptr_t.
  EXPECT_EQ(refusal(Vector{3}, static_cast<void*>(nullptr)), "workspace must not be NULL.\n");

  // The numeric data is still there, so this shows that the status alone is enough for a refusal.
  factored.statusCode = NorvStatusSingular;
  EXPECT_EQ(refusal(Vector{3}), "Factored does not hold a completed matrix factorization.\n");
}

TEST_F(TallFactorization, FailedAllocationsAreReportedWithTheirSizes) {
  const NorvOpaqueSymbolicFactorization symbolic = factored.symbolicFactorization;
  const std::string workspace = std::to_string(symbolic.workspaceBytesDouble);
  // The number is how many allocations still succeed, so 0 fails the very next one.
  watch.refuseAfter(0);
  NorvSolve(factored, Vector{3});
  // One right-hand side, so the size is the base plus a single share, as for the lent buffer
  // above.
  EXPECT_EQ(watch.takeMessage(), "Failed to allocate workspace of size " +
                                     std::to_string(factored.solveWorkspaceBase +
                                                    factored.solveWorkspacePerRightHandSide) +
                                     " for NorvSolve().\n");
  watch.refuseAfter(0);
  EXPECT_EQ(NorvFactor(symbolic, a.matrix()).statusCode, NorvStatusIncomplete);
  EXPECT_EQ(watch.takeMessage(), "Failed to allocate factor storage of size " +
                                     std::to_string(symbolic.factorBytesDouble) + " bytes.");
  // One success moves the failure on to the second allocation: the factor's storage is allocated
  // first, then the workspace.
  watch.refuseAfter(1);
  EXPECT_EQ(NorvFactor(symbolic, a.matrix()).statusCode, NorvStatusIncomplete);
  EXPECT_EQ(watch.takeMessage(), "Failed to allocate workspace of size " + workspace + " bytes.");
  // Refactoring reuses the storage it has, so its first allocation is already the workspace. The
  // failure is recorded in the handle itself, as there is no result to return.
  watch.refuseAfter(0);
  NorvRefactor(a.matrix(), &factored);
  EXPECT_EQ(factored.statusCode, NorvStatusIncomplete);
  EXPECT_EQ(watch.takeMessage(), "Failed to allocate workspace of size " + workspace + ".");
}

TEST_F(TallFactorization, SomeRefusalsStopDespiteTheHandler) {
  // The 2 x 3 view of the same matrix cannot match an analysis made for 3 x 2.
  const NorvMatrix_Double other = NorvGetTranspose(a.matrix());
  EXPECT_EQ(NorvFactor(factored.symbolicFactorization, other).statusCode, NorvStatusBadArgument);
  EXPECT_EQ(
      watch.takeMessage(),
      "Matrix does not match that used for symbolic factorization stored in symbolicFactor.\n");
  EXPECT_STOPS(NorvRefactor(other, &factored),
               "Matrix does not match that used for symbolic factorization stored in "
               "Factored->symbolicFactorization.\n");

  // A plain copy that holds no reference of its own. Its pointers can be cleared without harm to
  // the original, and it must not be cleaned up.
  NorvOpaqueFactorization_Double empty = factored;
  empty.numericData = nullptr;
  EXPECT_STOPS(NorvRefactor(a.matrix(), &empty),
               "Factorization does not hold a completed matrix factorization.\n");
  // The overload with options checks the same condition in its own words.
  EXPECT_STOPS(NorvRefactor(a.matrix(), &empty, DefaultNumericFactorOptions_Double),
               "Factored does not hold a completed matrix factorization.\n");

  // With both pointers null, the refactor now complains about the symbolic part, which it
  // therefore checks before the numeric one. The solve still reports the missing numeric
  // factorization.
  empty.symbolicFactorization.symbolicData = nullptr;
  EXPECT_STOPS(NorvRefactor(a.matrix(), &empty, DefaultNumericFactorOptions_Double),
               "Factorization does not hold a valid symbolic matrix factorization.\n");
  EXPECT_STOPS(NorvSolve(empty, Vector{3}),
               "Factored does not hold a completed matrix factorization.\n");
  EXPECT_STOPS(NorvRetain(empty), "Can only retain valid numeric factorizations.\n");
  EXPECT_STOPS(NorvRetain(empty.symbolicFactorization),
               "Can only retain valid symbolic factorizations.\n");
  EXPECT_STOPS(NorvFactor(empty.symbolicFactorization, a.matrix()), "Bad symbolic factor.\n");
}

}  // namespace
}  // namespace norv::test
