// The views of a sparse matrix, and its two layouts of attributes.

#include "support/callbacks.h"
#include "support/operands.h"

#include <norv/norv.h>

#include <bit>

namespace norv::test {
namespace {

TEST(MatrixViewsDeathTest, EachViewUndoesItselfAndRefusesTheOther) {
  Random random(1);
  // Complex elements in a matrix that is not square tell the transpose from the adjoint, and
  // either from the matrix itself.
  Sparse<Number> stored(RandomTriplets<Number>(3, 2, 2, random));
  const NorvMatrix_Complex_Double A = stored.matrix();
  const auto dense = [](const NorvMatrix_Complex_Double& m) { return ToDense(Meaning(m)); };
  const auto transpose = NorvGetTranspose(A);
  const auto adjoint = NorvGetConjugateTranspose(A);
  EXPECT_EQ(dense(transpose), Transpose(dense(A)));
  EXPECT_EQ(dense(adjoint), Adjoint(dense(A)));
  EXPECT_EQ(dense(NorvGetTranspose(transpose)), dense(A));
  EXPECT_EQ(dense(NorvGetConjugateTranspose(adjoint)), dense(A));
  EXPECT_EQ(dense(NorvGetTranspose(NorvGetConjugateTranspose(adjoint))), dense(transpose));

  // The transpose of an adjoint would be the plain conjugate, so mixing the two views is refused
  // in either order. Undoing the first view before taking the other, as above, is allowed.
  EXPECT_STOPS(NorvGetTranspose(adjoint),
               "Cannot transpose matrix marked as conjugate transposed\n");
  EXPECT_STOPS(NorvGetConjugateTranspose(transpose),
               "Cannot conjugate transpose matrix marked as transposed\n");
  // The arrays belong to the Sparse object, so the library must not free them.
  EXPECT_STOPS(
      NorvCleanup(A),
      "Attempting to call NorvCleanup on a matrix that was not allocated by the Norv library.\n");
}

TEST(Attributes, KeepTheirBitsAcrossTheTwoLayouts) {
  const NorvComplexAttributes_t word = {.transposed = true,
                                        .kind = NorvHermitian,
                                        .conjugateTransposed = true,
                                        .allocatedByLibrary = true};
  EXPECT_EQ(std::bit_cast<uint32_t>(word), 0x803dU);
  const NorvMatrixStructure real =
      _NorvFromStructureComplex({.rowCount = 2, .attributes = word, .blockSize = 3});
  // The layout for real elements has no conjugate transpose, and the Hermitian kind becomes
  // symmetric. The transposed and allocation flags survive, which takes 0x803d to 0x800d.
  EXPECT_EQ(std::bit_cast<uint32_t>(real.attributes), 0x800dU);
  EXPECT_EQ(_NorvToStructureComplex(real).attributes.kind, NorvSymmetric);
  EXPECT_EQ(_NorvToStructureComplex(real).blockSize, 3);
  EXPECT_EQ(_NorvFromKindComplex(NorvHermitian), NorvSymmetric);
  // A kind that is not valid passes through unchanged, so a later check can still refuse it.
  EXPECT_EQ(_NorvFromKindComplex(5), 5U);
}

}  // namespace
}  // namespace norv::test
