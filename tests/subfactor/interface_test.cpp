// Which views exist, how long they live, and what they refuse.

#include "direct/systems.h"
#include "qr/problems.h"
#include "subfactor/views.h"
#include "support/factored.h"

#include <bit>

namespace norv::test {
namespace {

using Complex = std::complex<double>;

NORV_TYPED_SUITE(Views);

// Tries each factorization type against each piece number. A row of the table holds pieces, the
// types that have them, and the message that the other types must get.
TYPED_TEST(Views, ExistForThePiecesThatAFactorizationHas) {
  using T = TypeParam;
  // The first row also supplies the types that the outer loop runs through. Piece 1 is therefore
  // never refused, and its empty text is never compared.
  const struct {
    Indices pieces;
    Indices types;
    const char* refusal;
  } kTable[] = {
      {{1}, {0, 2, 3, 4, 40, 41, 81, 82, 83}, ""},
      {{2}, {2, 3, 4}, "Subfactor Type only valid for LDL^T or LU factorizations.\n"},
      {{3, 5}, {0, 2, 3, 4}, "Subfactor Type only valid for Cholesky and LDL^T factorizations.\n"},
      {{4}, {2, 3, 4}, "Subfactor Type only valid for LDL^T factorizations.\n"},
      {{6}, {40, 81, 82, 83}, "NorvSubfactorQ only valid for QR or LU factorizations.\n"},
      {{7, 8}, {40, 41}, "Subfactor Type only valid for QR and CholeskyAtA factorizations.\n"},
      {{0, 9, 10, 255}, {}, "Invalid subfactor type."}};
  // Indexed by piece number, 0 to 8. Only accepted pieces are looked up, so 9, 10 and 255 never
  // reach past the end.
  constexpr uint32_t kAttributes[] = {0, 2, 2, 6, 2, 2, 2, 4, 4};

  for (const int type : kTable[0].types) {
    // Declared first and so destroyed last: its check for live blocks must come after the
    // factorization and its views have gone.
    const Watch watch;
    System<T> system(type, 2);
    const Factored<T> factored(NorvFactor(type, system.stored.matrix(), watch.options(), {}));
    const auto transposed = factored.viewed(View::kTranspose);  // Which a view takes no notice of.
    for (const auto& [pieces, types, refusal] : kTable) {
      for (const int piece : pieces) {
        SCOPED_TRACE(testing::Message() << "type " << type << ", piece " << piece);
        // A refused view gets an owner as well, so cleaning one up is part of what is tested.
        const Piece<T> owner(piece, transposed, 8);
        const NorvOpaqueSubfactor<T>& view = owner.handle;
        if (std::ranges::count(types, type)) {
          EXPECT_EQ(view.subfactorType, piece);
          EXPECT_EQ(std::bit_cast<uint32_t>(view.attributes), kAttributes[piece]);
          // Q of a QR factorization is exempt from the two sizes below.
          if (type == kQR && piece == NorvSubfactorQ) continue;
          EXPECT_EQ(view.workspaceBase, 0U);
          // Two vectors of order 8 for each right-hand side, which is 128 bytes for double.
          EXPECT_EQ(view.workspacePerRightHandSide, 2 * 8 * sizeof(T));
        } else {
          // The comparison also proves that there was exactly one message, because any other
          // number comes back as a count. Taking it empties the log for the next piece.
          EXPECT_EQ(watch.takeMessage(), refusal);
          EXPECT_EQ(view.subfactorType, 0);
          EXPECT_EQ(view.sourceFactorization.statusCode, NorvStatusIncomplete);
          EXPECT_EQ(view.sourceFactorization.symbolicFactorization.statusCode,
                    NorvStatusIncomplete);
          // Viewing a refused piece must leave the mark unset. A message from this call would stay
          // in the log and spoil the next comparison.
          EXPECT_FALSE(owner.viewed(View::kAdjoint).handle.attributes.transposed);
        }
      }
    }
  }
}

// Views share the numbers of their source: they fail when its refactorization fails, work again
// when a later one succeeds, and stay usable once the source is released.
TYPED_TEST(Views, FollowARefactorizationAndOutliveTheirSource) {
  using T = TypeParam;
  const Watch watch;
  System<T> first(NorvFactorizationLLT, 2, 1);
  System<T> second(NorvFactorizationLLT, 2, 2);
  auto factored = NorvFactor(NorvFactorizationLLT, first.stored.matrix(), watch.options(), {});
  const Piece<T> forward(NorvSubfactorPermutedScaledLower, factored, 8);
  const Piece<T> backward = forward.viewed(View::kAdjoint);

  // A zero matrix is not positive definite, so this Cholesky refactorization cannot complete. The
  // one message expected below comes from the solve; the refactorization must add none.
  std::ranges::fill(first.stored.values, 0);
  NorvRefactor(first.stored.matrix(), &factored);
  NorvSolve(forward.handle, Panel<T>(8, 1).matrix());
  EXPECT_EQ(watch.takeMessage(), "Factored does not hold a completed matrix factorization.\n");

  NorvRefactor(second.stored.matrix(), &factored);
  // This is a plain handle that nothing else releases. From here on the two views alone keep the
  // factorization alive.
  NorvCleanup(factored);
  EXPECT_LE(BackwardError(second.a, backward.inverse() * forward.inverse(), Dense::Identity(8)),
            20 * kEpsilon<T>);
}

// A tall QR factorization, whose Q tells rows from columns.
class Tall : public testing::Test {
 protected:
  // An operand in memory that must not be written to.
  DenseMatrix<Complex> operand(int rows, int columns, int stride = 10) {
    // All operands start at the same 40 numbers, so a call may get two that overlap. Stride times
    // columns must stay within 40.
    return {rows, columns, stride, {}, values.data()};
  }
  // Runs after each test of the fixture, so a refused call that wrote to its operand fails the
  // test.
  void TearDown() override { EXPECT_EQ(values, std::vector<Complex>(40, 7.0)); }

  // The order of the members matters: each one is built from those above it, and the watch must be
  // destroyed after everything that holds blocks.
  const Watch watch;
  Random random{1};
  Sparse<Complex> a = FullRankMatrix<Complex>(10, 4, 2, random);
  const Factored<Complex> factored{NorvFactor(kQR, a.matrix(), watch.options(), {})};
  const Piece<Complex> piece{NorvSubfactorQ, factored, 10, 4};
  // A bare copy that holds no reference of its own. The piece releases the view, so q must not be
  // cleaned up.
  const NorvOpaqueSubfactor<Complex> q = piece.handle;
  std::vector<Complex> values = std::vector<Complex>(40, 7.0);
  // Room for two right-hand sides, the most that a test passes along with it.
  Buffer workspace{q.workspaceBase + 2 * q.workspacePerRightHandSide};
};

TEST_F(Tall, OperandsThatDoNotFitAreRefused) {
  const auto expect = [&](const std::string& message) { EXPECT_EQ(watch.takeMessage(), message); };
  void* const w = workspace.data();
  NorvSolve(q, operand(3, 0));
  expect("XB must have non-zero dimension.\n");
  // In place, one operand holds both the 4 rows that go in and the 10 that come out, so it needs
  // the larger number.
  NorvMultiply(q, operand(4, 1), w);
  expect("XY dimension (4) must match maximum subfactor dimension (10).\n");
  NorvSolve(q, operand(10, 2, 9));
  expect("XB.columnStride (9) must be at least XB.rowCount (10).\n");
  NorvSolve(q, operand(10, 1), nullptr);
  expect("workspace must not be NULL.\n");

  // B is also a row short, yet the message is about the right-hand sides: their number is compared
  // before the sizes.
  NorvSolve(q, operand(9, 2), operand(4, 3));
  expect("B (9x2) and X (4x3) do not represent the same number of right-hand sides.\n");
  // Q is 10 x 4, so a solve takes 10 rows in B and gives 4 in X.
  NorvSolve(q, operand(10, 1), operand(5, 1), w);
  expect("X (size 5x1) does not match dimensions of subfactor dimension (4 x 10).\n");
  // The adjoint is 4 x 10, which turns the sizes round: the operands that suit a solve with Q are
  // now refused, B first.
  NorvSolve(piece.viewed(View::kAdjoint).handle, operand(10, 1), operand(4, 1));
  expect("B (size 10x1) does not match dimensions of subfactor dimension (10 x 4).\n");

  // With a workspace, the product looks at Y first.
  NorvMultiply(q, operand(4, 1, 3), operand(10, 1, 9));
  expect("X.columnStride (3) must be at least X.rowCount (4).\n");
  NorvMultiply(q, operand(4, 1, 3), operand(10, 1, 9), w);
  expect("Y.columnStride (9) must be at least Y.rowCount (10).\n");
  NorvMultiply(q, operand(4, 0), operand(10, 0), w);
  expect("Y (10x0) must represent at least one right-hand side.\n");
  // The same operands go to both forms, but the messages quote the dimensions in opposite orders.
  NorvMultiply(q, operand(5, 1), operand(10, 1));
  expect("X (size 5x1) does not match dimensions of subfactor dimension (10 x 4).\n");
  NorvMultiply(q, operand(5, 1), operand(10, 1), w);
  expect("X (size 5x1) does not match dimensions of subfactor dimension (4 x 10).\n");
}

TEST_F(Tall, OnlyTheFormsWithoutAWorkspaceAllocate) {
  uint64_t base = 0;
  uint64_t perRightHandSide = 0;
  _NorvGetWorkspaceRequired_Complex_Double(NorvSubfactorQ, factored, &base, &perRightHandSide);
  const Dense b = RandomDense<Complex>(10, 2, random);
  // Computed before any refusal is set up, since inverse() solves without a workspace and so
  // allocates.
  const Dense expected = piece.inverse() * b;

  // Only the next allocation will fail. The solve with a workspace must leave that refusal unused,
  // so that the solve without one runs into it.
  watch.refuseAfter(0);
  Panel<Complex> x(4, 2);
  NorvSolve(q, Panel<Complex>(b).matrix(), x.matrix(), workspace.data());
  EXPECT_LE(RelativeError(x.value(), expected), 1e-14);
  // Two columns, hence the base plus twice the share of one right-hand side in the message.
  NorvSolve(q, operand(10, 2));
  EXPECT_EQ(watch.takeMessage(), "Failed to allocate workspace of size " +
                                     std::to_string(base + 2 * perRightHandSide) + ".\n");
}

TEST_F(Tall, OperationsThatAPieceLacksAreRefused) {
  const std::string noProduct = "Invalid operation for this type of object/factorization.\n";
  NorvMultiply(Piece<Complex>(NorvSubfactorRPermuted, factored, 4).handle, operand(4, 1));
  EXPECT_EQ(watch.takeMessage(), noProduct);

  System<Complex> system(NorvFactorizationLLT, 2);
  const Factored<Complex> cholesky(
      NorvFactor(NorvFactorizationLLT, system.stored.matrix(), watch.options(), {}));
  // The operand below has the fitting 8 rows, so the refusal concerns the operation and not the
  // size.
  const Piece<Complex> half(NorvSubfactorPermutedScaledLower, cholesky, 8);
  const DenseMatrix<Complex> x = operand(8, 1);
  _NorvMultiplySubfactor_Complex_Double(&half.handle, nullptr, &x, workspace.data());
  EXPECT_EQ(watch.takeMessage(), noProduct);

  const Factored<Complex> withoutQ(NorvFactor(kAtA, a.matrix(), watch.options(), {}));
  // A view of Q on top of a factorization that has none, put together by hand. It takes no
  // references, so piece and withoutQ still release their own.
  NorvOpaqueSubfactor<Complex> forged = q;
  forged.sourceFactorization = withoutQ;
  NorvSolve(forged, operand(10, 1));
  EXPECT_EQ(watch.takeMessage(), "Invalid operation for this type of factorization.\n");
  forged.subfactorType = NorvSubfactorLowerFactor;
  NorvMultiply(forged, operand(4, 1));
  EXPECT_EQ(watch.takeMessage(), noProduct);
}

// Each stopping statement runs in a child process that repeats the test up to that point, so the
// handles are built again there and the parent's stay intact.
TEST_F(Tall, SomeMisuseStopsTheProcessDespiteAHandler) {
  NorvOpaqueSubfactor<Complex> incomplete = q;
  // Changes the copy only; q and piece keep their valid status.
  incomplete.sourceFactorization.statusCode = NorvStatusSingular;
  EXPECT_STOPS(NorvCreateSubfactor(NorvSubfactorQ, incomplete.sourceFactorization),
               "Bad factor.\n");

  // The first misuse reaches the handler and returns a handle on which the same call aborts.
  const NorvOpaqueSubfactor<Complex> failed = NorvRetain(incomplete);
  EXPECT_EQ(watch.takeMessage(), "Can only retain valid objects.\n");
  EXPECT_STOPS(NorvRetain(failed), "Can only retain valid objects.\n");
  const DenseMatrix<Complex> x = operand(10, 1);
  const char* const noSubobject = "Subfactor does not hold a valid factor subobject.\n";
  // The form without a workspace or a separate X complains about the factorization, the other two
  // about the subobject.
  EXPECT_STOPS(NorvSolve(failed, x), "Subfactor does not hold a valid factorization.\n");
  EXPECT_STOPS(NorvSolve(failed, x, x, workspace.data()), noSubobject);
  EXPECT_STOPS(NorvMultiply(failed, x), noSubobject);

  // Transposing an adjoint would leave the plain conjugate, and so would the reverse order below.
  // Both are refused.
  EXPECT_STOPS(NorvGetTranspose(piece.viewed(View::kAdjoint).handle),
               "Cannot transpose factor marked as conjugate transposed\n");
  EXPECT_STOPS(NorvGetConjugateTranspose(piece.viewed(View::kTranspose).handle),
               "Cannot conjugate transpose factor marked as transposed\n");
}

}  // namespace
}  // namespace norv::test
