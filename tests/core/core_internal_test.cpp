// The tools that everything else rests on: checked sizes, carving, error reports and dense copies.

#include "core/carver.h"
#include "core/checked_size.h"
#include "core/dense_operand.h"
#include "core/error_frame.h"
#include "support/callbacks.h"
#include "support/operands.h"

namespace norv::test {
namespace {

// An overflow must stick. CheckedSize(-8) + 9 would wrap to a harmless looking 1, and half * 4 * 0
// ends in a factor of zero, yet both must stay overflowed, also through std::max, and fail to
// allocate.
TEST(CheckedSize, NeverForgetsAnOverflow) {
  const CheckedSize half = uint64_t{1} << 63;
  EXPECT_EQ((CheckedSize(3) * 4 + 5).value(), 17U);
  for (const CheckedSize size :
       {half + half, half * 2, CheckedSize(-1), CheckedSize(-8) + 9, half * 4 * 0}) {
    EXPECT_TRUE(size.overflowed());
    EXPECT_TRUE(std::max(size, half).overflowed());
    EXPECT_FALSE(Allocation(size));
  }
}

TEST(CarverDeathTest, AlignsItsPiecesAndStopsSilentlyAtTheEnd) {
  alignas(16) std::byte block[40];
  Carver carve(block);
  carve.take<char>(1);
  // After one char the next piece starts at byte 8, not 4, although an int32_t would fit there.
  EXPECT_EQ(static_cast<void*>(carve.take<int32_t>(1).data()), block + 8);
  EXPECT_EQ(static_cast<void*>(carve.take<double>(1, 16).data()), block + 16);
  EXPECT_STOPS(carve.take<double>(3), "");
  // 2^61 doubles are 2^64 bytes, which would wrap to zero and seem to fit.
  EXPECT_STOPS(carve.take<double>(uint64_t{1} << 61), "");
  // The pieces so far end at byte 24, so the 16 bytes left hold exactly two doubles.
  EXPECT_EQ(carve.take<double>(2).size(), 2U);
}

TEST(ErrorFrameDeathTest, CutsALongMessageForTheHandlerButNotForTheLog) {
  const Watch watch;
  const std::string name(300, 'n');
  ErrorFrame(Watch::RecordMessage).report("%s!", name.c_str());
  // The full message has 301 characters; the handler gets the first 255 and so loses the
  // exclamation mark.
  EXPECT_EQ(watch.takeMessage(), name.substr(0, 255));
  EXPECT_STOPS(ErrorFrame().report("%s!", name.c_str()), name + "!\n");
}

TEST(CopyDenseMatrix, CopiesTheLogicalMatrixBetweenAnyLayouts) {
  Random random(1);
  const Dense a = RandomDense<Number>(3, 2, random);
  for (const Layout from : kLayouts) {
    for (const Layout to : kLayouts) {
      Panel<Number> source(a, from), destination(3, 2, to);
      CopyDenseMatrix(source.matrix(), destination.matrix());
      // A copy does no arithmetic, so the elements must match exactly.
      EXPECT_EQ(destination.value(), a);
    }
  }
}

}  // namespace
}  // namespace norv::test
