// The text that the writer leaves, and the matrix that is read back from it.

#include "io/expectations.h"
#include "support/operands.h"

#include <cstring>
#include <limits>

namespace norv::test {
namespace {

// Pins down the text that WriteText produces, first character by character and then by passing it
// to ReadText and comparing the result with the matrix that went in. Raw arrays are compared where
// nothing may be rearranged, dense meanings where the stored form may change on the way. The last
// tests turn to failure: matrices that must be refused before any output, and streams that run out
// of room. Random matrices come from fixed seeds, so a failure repeats.
constexpr NorvFileFormat kFormat = NorvFileFormatHarwellBoeing;

// The first line is a title of 72 columns and eight zeros. The next holds line counts: the total
// with its four heading lines, then pointers at three to a line, rows at six and real values at
// two. Here 4 pointers take 2 lines, 3 rows take 1 and 3 values take 2, which makes 9. Indices in
// the file start at 1, so the pointers 0, 2, 2, 3 appear as 1, 3, 3, 4.
TEST(HarwellBoeingLayout, IsExact) {
  // -0.1 needs 17 significant digits to come back unchanged, and 1e100 has a three-digit exponent
  // that must still fit its field of 27 columns.
  Sparse<double> real({3, 3, {{0, 0, 4}, {2, 0, -0.1}, {2, 2, 1e100}}},
                      {.lowerTriangle = true, .kind = NorvSymmetric});
  // The title stops at its newline, so "only" is dropped and blanks fill the rest.
  EXPECT_EQ(WriteText(real.matrix(), "One line\nonly").text,
            "One line" + std::string(64, ' ') +
                "00000000\n"
                "             9             2             1             2\n"
                "rsa                        3             3             3             0\n"
                "          (3I22)          (6I12)           (2E27.16)\n"
                "                     1                     3                     3\n"
                "                     4\n"
                "           1           3           3\n"
                "     4.0000000000000000e+00    -1.0000000000000001e-01\n"
                "    1.0000000000000000e+100\n");

  Sparse<std::complex<float>> complex({2, 1, {{0, 0, {1, -2}}, {1, 0, {3, 4}}}});
  // A title of 90 characters is cut at 72.
  EXPECT_EQ(WriteText(complex.matrix(), std::string(90, 'x').c_str()).text,
            std::string(72, 'x') +
                "00000000\n"
                "             7             1             1             1\n"
                "cra                        2             1             2             0\n"
                "          (3I22)          (6I12)           (2E27.16)\n"
                "                     1                     3\n"
                "           1           2\n"
                "     1.0000000000000000e+00     -2.0000000000000000e+00"
                "     3.0000000000000000e+00      4.0000000000000000e+00\n");

  // An empty matrix has no row or value lines, but its 3 pointers still take one: 4 + 1 = 5.
  EXPECT_EQ(WriteText(Sparse<float>({2, 2}).matrix()).text,
            "UNTITLED" + std::string(64, ' ') +
                "00000000\n"
                "             5             1             0             0\n"
                "rua                        2             2             0             0\n"
                "          (3I22)          (6I12)           (2E27.16)\n"
                "                     1                     1                     1\n");
}

NORV_TYPED_SUITE(HarwellBoeingWriter);

TYPED_TEST(HarwellBoeingWriter, KeepsEveryBitAndTheOrderOfEntries) {
  using R = NorvReal<TypeParam>;
  using Limits = std::numeric_limits<R>;
  Random random(1);
  Sparse<TypeParam> a(RandomTriplets<TypeParam>(40, 31, 5, random));
  // Stores the first row index again in column 0. A writer that merged or sorted entries would
  // fail the array comparison below.
  a.appendBlock(a.rows[0], 0, {1});
  a.shuffleColumns(random);
  const std::span parts(reinterpret_cast<R*>(a.values.data()),
                        a.values.size() * sizeof(TypeParam) / sizeof(R));
  // The scaling reaches from below the normal range up to the largest exponent, so too few digits
  // or a clipped exponent would change some bits.
  for (R& part : parts)
    part = std::ldexp(part, random.integer(Limits::min_exponent - 20, Limits::max_exponent));
  // For a complex type these five parts fill the first two values and half of the third.
  std::ranges::copy(std::array{-R{0}, Limits::denorm_min(), Limits::max(), -Limits::infinity(),
                               Limits::quiet_NaN()},
                    parts.begin());

  const auto A = ReadText<TypeParam>(kFormat, WriteText(a.matrix()).text);
  ASSERT_TRUE(A);
  ExpectArrays(*A, a.pointers, a.rows, {});
  // Bytes are compared because == takes -0 for 0 and finds a NaN unequal to itself.
  EXPECT_EQ(std::memcmp(A->values, parts.data(), parts.size_bytes()), 0);
}

// Both triangles are stored, and a row outside the matrix, so each kind has something to ignore.
TYPED_TEST(HarwellBoeingWriter, WritesTheMatrixThatEachKindViewAndBlockSizeStandsFor) {
  using T = TypeParam;
  const NorvMatrixKind kinds[] = {NorvOrdinary, NorvKindTriangular, NorvKindUnitTriangular,
                                  kSelfAdjoint<T>};
  Random random(2);
  for (const NorvMatrixKind kind : kinds) {
    for (const bool lower : {false, true}) {
      for (const int blockSize : {1, 3}) {
        Sparse<T> a(RandomTriplets<T>(12, kind == NorvOrdinary ? 9 : 12, 4, random),
                    {.lowerTriangle = lower, .kind = kind}, blockSize);
        a.appendBlock(a.rowCount, 1, std::vector<T>(blockSize * blockSize, 1));
        a.shuffleColumns(random);
        for (const View view : kViews) {
          SCOPED_TRACE(testing::Message() << kind << lower << blockSize << int(view));
          const NorvMatrix<T> original = Viewed(a.matrix(), view);
          const Written written = WriteText(original);
          ASSERT_EQ(written.result, 0);
          const auto A = ReadText<T>(kFormat, written.text);
          ASSERT_TRUE(A);
          // The file need not hold the same arrays as the original, so the two are compared as the
          // dense matrices they stand for.
          EXPECT_TRUE(ToDense(Meaning(*A)) == ToDense(Meaning(original)));
        }
      }
    }
  }
}

TEST(HarwellBoeingWriterLimits, MirrorsAComplexSymmetricMatrixWithoutConjugating) {
  // Both matrices give the pair (0, 1) and (1, 0) the value 1+2i. If mirroring the upper one
  // conjugated it, its text would hold 1-2i and differ from that of the lower one.
  Sparse<Number> upper({2, 2, {{0, 1, {1, 2}}}}, {.kind = NorvSymmetric});
  Sparse<Number> lower({2, 2, {{1, 0, {1, 2}}}}, {.lowerTriangle = true, .kind = NorvSymmetric});
  const std::string text = WriteText(upper.matrix()).text;
  EXPECT_EQ(text, WriteText(lower.matrix()).text);
  EXPECT_NE(text.find("\ncsa "), text.npos);
}

TEST(HarwellBoeingWriterLimits, WritesNothingOfAMatrixThatNoFileCanHold) {
  Sparse<Number> a({2, 2, {{0, 0, 1}}});
  std::vector<NorvMatrix<Number>> cases(6, a.matrix());
  cases[0].values = nullptr;
  cases[1].structure.blockSize = 0;
  cases[2].structure.rowCount = -1;
  cases[3].structure.attributes.kind = 5;
  // Hermitian needs a square matrix, and the next line makes this one 3 x 2.
  cases[4].structure.attributes.kind = NorvHermitian;
  cases[4].structure.rowCount = 3;
  // Two times INT32_MAX is 4294967294 rows, too many for a 32-bit count.
  cases[5].structure.blockSize = 2;
  cases[5].structure.rowCount = INT32_MAX;
  for (const NorvMatrix<Number>& A : cases) {
    const Written written = WriteText(A);
    // An empty text beside the -1 shows that the checks come before the first byte is written.
    EXPECT_EQ(written.result, -1);
    EXPECT_EQ(written.text, "");
  }
}

// Unbuffered, a write fails at once; fully buffered, the failure may show only when the buffer is
// flushed. The result is checked while the file is still open, so the writer has to flush before
// it reports. The text doubles as the stream's memory: after the first pass its size matters, not
// its content.
TEST(HarwellBoeingWriterLimits, ReportsAStreamThatFillsUpAnywhere) {
  Sparse<double> a({2, 2, {{0, 0, 1}, {1, 1, 2}}});
  std::string room = WriteText(a.matrix()).text;
  for (const int buffering : {_IONBF, _IOFBF}) {
    for (size_t size = 1; size < room.size(); ++size) {
      const File file(fmemopen(room.data(), size, "w"));
      std::setvbuf(file.get(), nullptr, buffering, BUFSIZ);
      ASSERT_LT(NorvWriteMatrix(file.get(), kFormat, nullptr, a.matrix()), 0) << size;
    }
  }
}

}  // namespace
}  // namespace norv::test
