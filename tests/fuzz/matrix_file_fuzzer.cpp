// A libFuzzer target for the file readers; `./dev fuzz` builds and runs it.
//
// Every input goes to both readers. Beyond not crashing, whatever they accept must be a well-formed
// matrix, and must come back from the writer as a file that is read and written again unchanged.

#include "support/matrix_files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace norv::test;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

template <typename Structure>
void RequireWellFormed(const Structure& s) {
  Require(s.rowCount >= 0 && s.columnCount >= 0 && s.blockSize == 1);
  Require(s.attributes.kind == NorvOrdinary || s.rowCount == s.columnCount);
  const std::span pointers(s.columnPointers, size_t(s.columnCount) + 1);
  Require(pointers.front() == 0 && std::is_sorted(pointers.begin(), pointers.end()));
  for (const int32_t row : std::span(s.rowIndexArray, pointers.back()))
    Require(0 <= row && row < s.rowCount);
}

template <typename T>
void RequireRoundTrip(const NorvMatrix<T>& A) {
  const Written first = WriteText(A);
  Require(first.result == 0);
  const FileMatrix<T> again = ReadText<T>(NorvFileFormatHarwellBoeing, first.text);
  Require(again && WriteText(*again).text == first.text);
}

template <typename T>
void Exercise(NorvFileFormat format, std::string_view text) {
  char title[40] = {};
  const FileMatrix<T> A = ReadText<T>(format, text, title);
  Require(std::strlen(title) < sizeof title);
  if (!A) return;
  RequireWellFormed(A->structure);

  // Complex symmetric files can be written but not read, and very wide ones only waste time.
  const bool isReadable = !NorvIsComplex<T> || A->structure.attributes.kind != NorvSymmetric;
  if (A->values && isReadable && A->structure.columnCount < 1000) RequireRoundTrip(*A);
}

}  // namespace

// A header may ask for any amount of memory. Being refused it is a path to test, not a finding.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=32";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const NorvFileFormat format : {NorvFileFormatHarwellBoeing, NorvFileFormatMatrixMarket}) {
    Exercise<double>(format, text);
    Exercise<std::complex<float>>(format, text);
  }
  return 0;
}
