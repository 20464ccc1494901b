// Harwell-Boeing files in the many spellings that programs give them, and malformed ones.

#include "io/expectations.h"
#include "support/operands.h"

#include <string>

namespace norv::test {
namespace {

constexpr NorvFileFormat kFormat = NorvFileFormatHarwellBoeing;

// A small file, whose lines a test replaces. An empty string leaves a line out.
struct Lines {
  // The defaults describe one 120 x 2 matrix with three entries. The pointers 1 3 4, counted from
  // one, give the first column two entries and the second column one.
  std::string title = "Title\n";
  // The total, then the number of pointer, row index and value lines. A case that spreads a
  // section over more lines has to change its count here.
  std::string lineCounts = "3 1 1 1\n";
  // The type, then rows, columns, entries and a last number that is zero for assembled matrices.
  std::string type = "RUA 120 2 3 0\n";
  std::string formats = "(16I5) (16I5) (4E20.12)\n";
  std::string pointers = "1 3 4\n";
  std::string rows = "9 100 120\n";
  std::string values = "15 -0.25 300\n";

  std::string text() const {
    return title + lineCounts + type + formats + pointers + rows + values;
  }
};

NORV_TYPED_SUITE(HarwellBoeingReader);

TYPED_TEST(HarwellBoeingReader, ReadsOneMatrixInManySpellings) {
  // Numbers beyond the expected count are ignored, even malformed ones like 1.5.5. Among the
  // touching fields, 3D8.2 cuts its line into 1.50D+01, -2.5D-01 and 3.00D 02, which are 15, -0.25
  // and 300, and leaves 12D+00 over. Where no letter precedes the exponent its sign marks it:
  // 0.15+002 is 15. The scale factor 1P changes none of the values.
  const Lines spellings[] = {
      {},
      {.type = "ira 120 2 3 0\n", .formats = "no formats at all\n", .values = "15 -.25 3e2"},
      {.rows = "009 0100 120 0 7\r\n", .values = "15 -0.25 300 1.5.5\r\n"},
      {.lineCounts = "9 2 1 3 0 7\n", .pointers = "1\n3 4 words\n", .values = "15\n\n-.25 300\n"},

      // Blanks overrule the declared widths, even where those would give numbers too.
      {.formats = "(1I1) (3I2) (3F2.0)\n", .values = "15.0 -0.25 300.0\n"},
      {.lineCounts = "4 1 1 2\n", .formats = "()()(2I1)\n", .values = "015\n-.25 300\n"},
      {.values = "1.5E+01-2.5E-01+3.0E+02\n"},
      {.formats = "()()(3F2.0)\n", .values = "15.000-.25 300\n"},

      // Right-hand sides, with their header line or without.
      {.lineCounts = "4 1 1 1 1\n", .pointers = "F 1 0\n1 3 4\n", .values = "15 -.25 300\n1 2\n"},
      {.lineCounts = "4 1 1 1 1\n"},

      // Fortran's exponents.
      {.values = "1.5D 01 -2.5d-01 3.0E 02\n"},
      {.values = "0.15+002 -2.5-001 3.0E+ 2\n"},

      // Fields that touch.
      {.formats = "(3I1)           (26I3)          (1P,3D8.2)\n",
       .pointers = "134\n",
       .rows = "  9100120777\n",
       .values = "1.50D+01-2.5D-013.00D 0212D+00\n"},
      {.lineCounts = "5 1 2 2\n",
       .formats = "(16I5)(2i3)(1p2e8.2)\n",
       .rows = "009100 and then 5\n120\n",
       .values = "0.15+002-2.5-001 7.0\n3.00e+02\n"},
      {.formats = "(16I5) (16I5) (3(1PF5.2))\n", .values = "15.00-0.25300.0\r\n"}};
  for (const Lines& lines : spellings) {
    SCOPED_TRACE(lines.text());
    const auto A = ReadText<TypeParam>(kFormat, lines.text());
    ASSERT_TRUE(A);
    ExpectShape(*A, 120, 2, {});
    // The files count from one and the arrays from zero, so rows 9, 100 and 120 become 8, 99 and
    // 119.
    ExpectArrays(*A, {0, 2, 3}, {8, 99, 119}, {15, -0.25, 300});
  }
}

// Declares two value lines with two fields of four characters each, so a line can be read by its
// blanks or by its widths.
Lines IntegerValues(const char* twoLines) {
  return {.lineCounts = "4 1 1 2\n",
          .type = "IUA 120 2 3 0\n",
          .formats = "()()(2I4)\n",
          .values = twoLines};
}

TYPED_TEST(HarwellBoeingReader, CutsIntegerValuesOnlyIfEveryLineKeepsToTheFormat) {
  // In the second case the widths give -150, 2000 and 30, and 7777 is surplus. In the last one
  // 12345678 would split into 1234 and 5678, but "9 10" has a blank inside a four-character field,
  // so both lines are read by their blanks.
  const std::pair<const char*, std::vector<Number>> cases[] = {
      {" 150-200\n3000\n", {150, -200, 3000}},
      {"-1502000\n  307777\n", {-150, 2000, 30}},
      {"1 2\n345678\n", {1, 2, 345678}},
      {"12345678\n9 10\n", {12345678, 9, 10}}};
  for (const auto& [values, expected] : cases) {
    SCOPED_TRACE(values);
    const auto A = ReadText<TypeParam>(kFormat, IntegerValues(values).text());
    ASSERT_TRUE(A);
    ExpectArrays(*A, {0, 2, 3}, {8, 99, 119}, expected);
  }
}

TYPED_TEST(HarwellBoeingReader, ReadsTheTypesThatSuitTheElement) {
  // The default pointers also suit two columns of a 2 x 2 matrix. Rows 2 1 2 put both entries off
  // the diagonal as a mirrored pair, which the symmetric types need.
  const auto square = [](std::string type, std::string values) {
    return Lines{.type = type + " 2 2 3 0\n", .rows = "2 1 2\n", .values = values}.text();
  };
  const auto pattern = ReadText<TypeParam>(kFormat, square("PUA", ""));
  ASSERT_TRUE(pattern);
  // The first column lists row 1 before row 0: the reader keeps the order of the file.
  ExpectArrays(*pattern, {0, 2, 3}, {1, 0, 1}, {});
  EXPECT_EQ(pattern->values, nullptr);

  const bool isComplex = NorvIsComplex<TypeParam>;
  // Complex values come as pairs, so three entries take six numbers.
  const auto A = ReadText<TypeParam>(
      kFormat, isComplex ? square("CHA", "1 2 3 0 5 0\n") : square("RSA", "1 3 5\n"));
  ASSERT_TRUE(A);
  ExpectShape(*A, 2, 2, {.lowerTriangle = true, .kind = kSelfAdjoint<TypeParam>});
  // One list serves both element types: narrowing {1, 2} to a real type leaves 1.
  ExpectArrays(*A, {0, 2, 3}, {1, 0, 1}, {{1, 2}, 3, 5});

  const auto refusal = [&](const char* type) {
    return Refusal<TypeParam>(kFormat, square(type, "1 3 5\n"));
  };
  if (isComplex) {
    EXPECT_EQ(refusal("RSA"),
              "Symmetric matrices are not supported with complex-valued type (did you mean "
              "Hermitian?)\n");
    // Three numbers make only one and a half complex values.
    EXPECT_EQ(refusal("CUA"), "Too few numbers in value lines.\n");
  } else {
    EXPECT_EQ(
        refusal("RHA"),
        "Hermitian matrices are not supported with real-valued type (did you mean Symmetric?)\n");
    // The last letter is that of an elemental matrix, but the complex values are refused first.
    EXPECT_EQ(refusal("CUE"), "Cannot read complex-valued matrix into real-valued type.\n");
  }
}

TEST(HarwellBoeingRefusal, NamesTheLineAtWhichAFileEnds) {
  const std::string text = Lines{}.text();
  // Each round adds one line, starting from an empty file, so the text always ends just before the
  // line that the message names.
  size_t length = 0;
  for (const char* message :
       {"File is missing description line.\n", "File is missing header line 1.\n",
        "File is missing header line 2.\n", "File is missing header line 3.\n",
        "File truncated in pointer lines.\n", "File truncated in row index lines.\n",
        "File truncated in value lines.\n"}) {
    EXPECT_EQ(Refusal<double>(kFormat, text.substr(0, length)), message);
    // Just past the next line end, which keeps every cut between lines.
    length = text.find('\n', length) + 1;
  }
}

TEST(HarwellBoeingRefusal, NamesWhatIsWrong) {
  const char* const elemental = "Elemental matrices are not supported (yet).\n";
  const char* const badPointers = "Column pointers must ascend from 1 to 4.\n";
  const char* const badRow = "Number malformed or out of range in row index lines.\n";
  const char* const badValue = "Number malformed or out of range in value lines.\n";
  const std::pair<Lines, const char*> cases[] = {
      {{.lineCounts = "3 1 1\n"}, "Header line 1 is malformed.\n"},
      {{.lineCounts = "3 1 -1 1\n"}, "Header line 1 is malformed.\n"},
      {{.type = "RUA 120 2 3\n"}, "Header line 2 is malformed.\n"},
      {{.type = "XZE 120 2 3 0\n"}, "Unsupported matrix type.\n"},
      {{.type = "RZE 120 2 3 0\n"}, elemental},
      {{.type = "RUA 120 2 3 1\n"}, elemental},
      {{.type = "RzA 120 2 3 0\n"}, "Unsuported matrix type RzA\n"},
      {{.type = "RUA 120 -2 3 0\n"}, "Cannot hold a 120 x -2 matrix with 3 entries.\n"},
      {{.type = "RSA 120 2 3 0\n"},
       "A symmetric or Hermitian matrix must be square, but is 120 x 2.\n"},
      {{.pointers = "2 3 4\n"}, badPointers},
      {{.pointers = "1 3 3\n"}, badPointers},
      {{.type = "RUA 120 3 3 0\n", .pointers = "1 3 2 4\n"}, badPointers},
      {{.pointers = "1 5 4\n"}, "Number malformed or out of range in pointer lines.\n"},
      {{.pointers = "1 3\n"}, "Too few numbers in pointer lines.\n"},
      {{.rows = "9 100\n"}, "Too few numbers in row index lines.\n"},
      {{.rows = "0 100 120\n"}, badRow},
      {{.rows = "9 100 121\n"}, badRow},
      {{.rows = "9 100 4294967297\n"}, badRow},
      {{.values = "15 -0.25\n"}, "Too few numbers in value lines.\n"},
      {{.formats = "()()(3F4.2)\n", .values = "1.5025003.00\n"}, badValue},
      {IntegerValues("12345678\n   9  10\n"),
       "The value lines read differently by their blanks and by their format.\n"},
      {{.type = "RSA 2 2 3 0\n", .pointers = "1 2 4\n", .rows = "1 1 2\n"},
       "Entry (1, 2) has no mirror image in the lower triangle.\n"},
      {{.values = "15 -0.25 300,5\n"}, badValue},
      {{.values = "0.15E+020.25E+000.30E+03\n"}, badValue}};
  for (const auto& [lines, message] : cases)
    EXPECT_EQ(Refusal<double>(kFormat, lines.text()), message) << lines.text();
}

}  // namespace
}  // namespace norv::test
