// What holds for every format, and the files of the public collections.

#include "io/expectations.h"
#include "support/operands.h"
#include "support/real_matrices.h"

#include <clocale>
#include <map>

namespace norv::test {
namespace {

// Checks behaviour shared by the file formats, then reads a collection of real files against an
// index that states their sizes. The small tests cover unknown formats, title buffers, the layout
// of the returned block and a foreign locale. For the collection, a file is either expected to be
// refused with a known message or loaded and compared with its index row. This text, a 1 x 1
// matrix holding 2.5, serves several of the small tests.
constexpr char kMatrixMarketText[] = "%%MatrixMarket MATRIX COORDINATE\n1 1 1\n1 1 2.5\n";

TEST(MatrixFile, RefusesUnknownFormats) {
  EXPECT_EQ(Refusal<double>(2, kMatrixMarketText), "Unrecognised sparse file format 2\n");
  for (const NorvFileFormat format : {1, 2}) {
    const Written written = WriteText(Sparse<double>({1, 1}).matrix(), nullptr, format);
    EXPECT_EQ(written.result, -1);
    EXPECT_EQ(written.text, "");
  }
}

TEST(MatrixFile, CutsTheTitleToItsBuffer) {
  const std::string harwellBoeing = WriteText(Sparse<double>({1, 1}).matrix(), "abc").text;
  // The buffer is one character longer than the length passed on, and that last '#' must survive,
  // which catches a write past the end.
  const auto titleOf = [](NorvFileFormat format, std::string_view text, size_t length) {
    std::string buffer(length + 1, '#');
    EXPECT_TRUE(ReadText<double>(format, text, {buffer.data(), length}));
    EXPECT_EQ(buffer.back(), '#');
    return std::string(buffer.c_str());
  };
  // The title of a Harwell-Boeing file is its whole first line, 72 columns and the eight zeros.
  EXPECT_EQ(titleOf(NorvFileFormatHarwellBoeing, harwellBoeing, 99),
            "abc" + std::string(69, ' ') + "00000000");
  // A length of 3 leaves room for two characters and the terminating null.
  EXPECT_EQ(titleOf(NorvFileFormatHarwellBoeing, harwellBoeing, 3), "ab");
  // "MatrixMarket Matrix" has 19 characters, so with its null it fills the 20 exactly. The
  // banner's capitals are not kept.
  EXPECT_EQ(titleOf(NorvFileFormatMatrixMarket, kMatrixMarketText, 20), "MatrixMarket Matrix");
  EXPECT_EQ(titleOf(NorvFileFormatMatrixMarket, kMatrixMarketText, 1), "");
  // With length 0 not even a null is written, so the '#' is still there.
  EXPECT_EQ(titleOf(NorvFileFormatMatrixMarket, kMatrixMarketText, 0), "#");
}

TEST(MatrixFile, ReturnsOneBlockWithAlignedArrays) {
  const auto A = ReadText<float>(NorvFileFormatMatrixMarket, "2 2 1\n1 1 2.5\n");
  ASSERT_TRUE(A);
  // Offsets are taken from the start of the returned matrix, since the arrays lie in the same
  // block behind it. Three 8-byte pointers from 48 end at 72, which rounds up to 80; one 4-byte
  // row ends at 84, which rounds up to 96. The arrays thus start at multiples of 16.
  const auto offset = [&](const void* array) { return uintptr_t(array) - uintptr_t(A.get()); };
  EXPECT_EQ(offset(A->structure.columnPointers), 48u);
  EXPECT_EQ(offset(A->structure.rowIndexArray), 80u);
  EXPECT_EQ(offset(A->values), 96u);
}

// Turkish has a decimal comma, and its "I" is not the capital of "i". The build makes the locale.
class ForeignLocale : public testing::Test {
  void SetUp() override {
    // LOCPATH must be set before setlocale, which searches it for the locale.
    setenv("LOCPATH", NORV_TEST_LOCALES, 1);
    ASSERT_TRUE(std::setlocale(LC_ALL, "tr_TR"));
  }
  void TearDown() override {
    // The locale belongs to the whole process, so leaving it would put decimal commas into later
    // tests.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }
};

TEST_F(ForeignLocale, ChangesNoFileAndIsLeftInForce) {
  const auto A = ReadText<double>(NorvFileFormatMatrixMarket, kMatrixMarketText);
  ASSERT_TRUE(A);
  // A parser that obeyed the locale would stop at the point and give 2. The capital I's in the
  // banner try case folding in the same way.
  EXPECT_EQ(A->values[0], 2.5);
  const std::string text = WriteText(*A).text;
  EXPECT_TRUE(text.ends_with(" 2.5000000000000000e+00\n")) << text;
  const auto again = ReadText<double>(NorvFileFormatHarwellBoeing, text);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->values[0], 2.5);
  // std::to_string follows the locale, so the comma proves that reading and writing left it in
  // force and that the checks above did not run under "C".
  EXPECT_EQ(std::to_string(2.5), "2,500000");
}

// Maps a file name to a piece of the message that must refuse it. A file that becomes readable has
// to leave this table, or its test fails.
const std::map<std::string, std::string> kRefusedFiles = {
    {"ash219.mtx", "'pattern'"},
    {"can_24.mtx", "'pattern'"},
    {"well1033_b.mtx", "'array'"},
    {"mhd1280b.mtx", "'Hermitian'"},
    {"plskz362.mtx", "'skew-symmetric'"},
    {"qpcblend_3x3_K_5.mtx", "increasing order"},
    {"lock1074.pse", "Elemental"},
    {"utm300.rua", "Elemental"},
    {"young1c.csa", "did you mean Hermitian?"},
    {"young3c.csa", "did you mean Hermitian?"}};

template <typename T>
void ExpectReadAsIndexed(const IndexRow& row) {
  if (const auto refused = kRefusedFiles.find(row.file); refused != kRefusedFiles.end()) {
    // T has to suit the file, or the refusal could be about the number type instead of the
    // expected reason.
    const std::string message = RefusalOf([&] { return RealMatrices::Load<T>(row.file); });
    EXPECT_NE(message.find(refused->second), message.npos) << message;
    return;
  }
  const auto A = RealMatrices::Load<T>(row.file);
  ASSERT_TRUE(A);
  EXPECT_EQ(A->structure.rowCount, row.rows);
  // These are assertions because the code below indexes the pointers by row.columns and walks
  // row.entries values.
  ASSERT_EQ(A->structure.columnCount, row.columns);
  ASSERT_EQ(A->structure.columnPointers[row.columns], row.entries);
  // A file of category "pattern" that loads has no values, so the numeric checks end here for it.
  ASSERT_EQ(A->values == nullptr, row.category == "pattern");
  if (!A->values) return;
  EXPECT_EQ(std::count(A->values, A->values + row.entries, T{0}),
            row.number("([0-9]+) explicit zeros").value_or(0));

  // Fields cut in the wrong place would not come out symmetric.
  if (row.mentions("values exactly")) {
    // Comparing both products with one random vector exposes an asymmetric value without forming
    // the dense matrix.
    Random random(3);
    const Triplets a = Meaning(*A);
    const Dense x = RandomDense<T>(row.columns, 1, random);
    EXPECT_LT(RelativeError(Adjoint(a) * x, a * x), 1e-14);
  }
}

TEST_F(RealMatrices, EveryFileIsReadAsIndexedOrRefused) {
  for (const IndexRow& row : Index()) {
    SCOPED_TRACE(row.file);
    // The two formats mark complex files differently in the index: a prefix for Harwell-Boeing, a
    // word for MatrixMarket.
    const bool isComplex =
        row.format.starts_with("HB C") || row.format.find("complex") != std::string::npos;
    isComplex ? ExpectReadAsIndexed<Number>(row) : ExpectReadAsIndexed<double>(row);
  }
}

TEST_F(RealMatrices, BothFormatsGiveTheSameMatrix) {
  const std::pair<const char*, const char*> twins[] = {
      {"bcsstk01.mtx", "bcsstk01.rsa"}, {"lund_a.mtx", "lund_a.rsa"}, {"arc130.mtx", "arc130.rua"}};
  for (const auto& [matrixMarket, harwellBoeing] : twins) {
    const auto A = Load(matrixMarket);
    const auto B = Load(harwellBoeing);
    ASSERT_TRUE(A && B);
    // The comparison is exact: both texts must give the same bits, though the entries may be
    // stored differently.
    EXPECT_TRUE(ToDense(Meaning(*A)) == ToDense(Meaning(*B))) << matrixMarket;
  }
}

}  // namespace
}  // namespace norv::test
