// MatrixMarket files, sound and malformed.

#include "io/expectations.h"

#include <cmath>
#include <string>

namespace norv::test {
namespace {

// Feeds short MatrixMarket texts to the reader for each number type and checks the arrays, the
// shape and the kind that come out, or the full message of a refusal. The accepted texts are
// deliberately odd, to fix how freely entries may be laid out and which header lines count. The
// refused ones hold a fault in the header, the size line or an entry.
constexpr NorvFileFormat kFormat = NorvFileFormatMatrixMarket;

NORV_TYPED_SUITE(MatrixMarket);

TYPED_TEST(MatrixMarket, KeepsOrderRepeatsAndEmptyColumns) {
  // The long comment shows that lines have no small limit. "010" is decimal 10, a value may stand
  // on the next line, and words after a value are skipped. "1 4-1.5D+02" is a second entry on its
  // line, giving -150 at row 0, column 3. The entry "99 7 1" lies outside the matrix, but comes
  // after the five declared ones and is dropped.
  const auto A =
      ReadText<TypeParam>(kFormat, "% No banner, but a long comment" + std::string(500, '.') +
                                       "\n12 5 5\r\n"
                                       "3 2 0.1 trailing words 7\n"
                                       "% a comment\n\n"
                                       "010 02\n2.5\n"
                                       "3 2 0x1p-2 1 4-1.5D+02\n"
                                       "12 4 -inf%note1\n"
                                       "99 7 1");
  ASSERT_TRUE(A);
  // Columns 0, 2 and 4 are empty, so their pointers repeat. Row 2 occurs twice in column 1 with
  // 0.1 and 0.25, neither summed nor sorted.
  ExpectArrays(*A, {0, 0, 3, 3, 5, 5}, {2, 9, 2, 0, 11}, {0.1, 2.5, 0.25, -150, -INFINITY});
  ExpectShape(*A, 12, 5, {.lowerTriangle = true});
}

TYPED_TEST(MatrixMarket, ObeysTheBanner) {
  // Words match in either case and a tab separates them. A later banner overrides an earlier one,
  // so "general" wins over "symmetric". The third line is no banner, because its first word is in
  // lower case: it counts as a comment, and so "pattern" is not refused there.
  const std::pair<std::string, NorvMatrixKind> cases[] = {
      {"%%MatrixMarket MATRIX\tCoordinate REAL Symmetric\r\n", NorvSymmetric},
      {"%%MatrixMarket integer symmetric\n%\n%%MatrixMarket general\n", NorvOrdinary},
      {"%%matrixmarket symmetric pattern\n", NorvOrdinary}};
  for (const auto& [banner, kind] : cases) {
    SCOPED_TRACE(banner);
    const auto A = ReadText<TypeParam>(kFormat, banner + "2 2 1\n2 1 7\n");
    ASSERT_TRUE(A);
    ExpectShape(*A, 2, 2, {.lowerTriangle = true, .kind = kind});
  }

  const std::string complex = "%%MatrixMarket complex\n2 1 2\n1 1 1.5-2.5\n2 1 3\n4\n";
  // "1.5-2.5" splits at the sign into real and imaginary parts, and the 4 on the next line
  // completes 3+4i. A real type refuses at the header, before it reaches the entries.
  if constexpr (NorvIsComplex<TypeParam>) {
    const auto A = ReadText<TypeParam>(kFormat, complex);
    ASSERT_TRUE(A);
    ExpectArrays(*A, {0, 2}, {0, 1}, {{1.5, -2.5}, {3, 4}});
  } else {
    EXPECT_EQ(Refusal<TypeParam>(kFormat, complex),
              "Unsupported symbol in MatrixMarket header 'complex'\n");
  }
}

TYPED_TEST(MatrixMarket, KeepsBothTrianglesOfASymmetricFile) {
  const auto A =
      ReadText<TypeParam>(kFormat, "%%MatrixMarket symmetric\n3 3 4\n3 1 6\n2 1 5\n1 1 4\n1 3 6\n");
  ASSERT_TRUE(A);
  // The file's (1, 3) is stored beside its mirror image (3, 1) and is not folded onto it. Without
  // that mirror image the file would be refused, as the next test shows.
  ExpectArrays(*A, {0, 3, 3, 4}, {2, 1, 0, 0}, {6, 5, 4, 6});
}

TYPED_TEST(MatrixMarket, RefusesBadFiles) {
  const char* const order = "Error, columns are expected to appear in increasing order.\n";
  const char* const malformed = "Malformed number in entry lines.\n";
  // 4294967297 is 2^32 + 1, which would pass for 1 if cut to 32 bits. 4611686018427387904 is 2^62,
  // and that many four-byte items would wrap to a size of 0. A blank first line is taken for the
  // size line. The file that declares one entry but lists columns 1, 3, 2 shows that the order is
  // still checked after the declared count is reached.
  const std::pair<const char*, const char*> cases[] = {
      {"%%MatrixMarket matrix Pattern\n", "Unsupported symbol in MatrixMarket header 'Pattern'\n"},
      {"", "File does not contain any non-comment lines.\n"},
      {"% only this\n", "File does not contain any non-comment lines.\n"},
      {"\n1 1 0\n", "Matrix description line is malformed.\n"},
      {"1 1\n", "Matrix description line is malformed.\n"},
      {"-1 1 0\n", "Cannot hold a -1 x 1 matrix with 0 entries.\n"},
      {"1 1 -1\n", "Cannot hold a 1 x 1 matrix with -1 entries.\n"},
      {"1 4294967297 0\n", "Cannot hold a 1 x 4294967297 matrix with 0 entries.\n"},
      {"1 1 4611686018427387904\n",
       "Cannot hold a 1 x 1 matrix with 4611686018427387904 entries.\n"},
      {"%%MatrixMarket symmetric\n2 3 0\n",
       "A symmetric or Hermitian matrix must be square, but is 2 x 3.\n"},
      {"%%MatrixMarket symmetric\n3 3 3\n2 1 5\n1 2 5\n1 3 6\n",
       "Entry (1, 3) has no mirror image in the lower triangle.\n"},
      {"3 3 2\n1 3 1\n1 2 1\n", order},
      {"3 3 1\n1 1 1\n1 3 1\n1 2 1\n", order},
      {"3 3 3\n1 1 1\n1 2 1\n1 3\n",
       "Error, coordinate list ended before reaching expected 3 entries.\n"},
      {"2 3 1\n0 1 1\n", "Entry (0, 1) lies outside the matrix.\n"},
      {"2 3 1\n3 1 1\n", "Entry (3, 1) lies outside the matrix.\n"},
      {"2 3 1\n1 0 1\n", "Entry (1, 0) lies outside the matrix.\n"},
      {"2 3 1\n1 4 1\n", "Entry (1, 4) lies outside the matrix.\n"},
      {"2 3 1\n4294967297 1 1\n", "Entry (4294967297, 1) lies outside the matrix.\n"},
      {"2 3 1\n1 2.5\n", malformed},
      {"2 3 1\n1 1 2,5\n", malformed}};
  for (const auto& [text, message] : cases)
    EXPECT_EQ(Refusal<TypeParam>(kFormat, text), message) << text;
}

}  // namespace
}  // namespace norv::test
