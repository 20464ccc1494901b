// What the tests of all formats ask of a reader's result.
#pragma once

#include "support/elements.h"
#include "support/matrix_files.h"

#include <bit>
#include <string>
#include <vector>

namespace norv::test {

template <typename T>
void ExpectShape(const NorvMatrix<T>& A, int rows, int columns, NorvAttributesFor<T> attributes) {
  EXPECT_EQ(A.structure.rowCount, rows);
  EXPECT_EQ(A.structure.columnCount, columns);
  EXPECT_EQ(A.structure.blockSize, 1);
  // Compares all attributes at once as one 32-bit word, so a stray flag is noticed too.
  EXPECT_EQ(std::bit_cast<uint32_t>(A.structure.attributes), std::bit_cast<uint32_t>(attributes));
}

template <typename T>
void ExpectArrays(const NorvMatrix<T>& A, const std::vector<int64_t>& pointers,
                  const std::vector<int32_t>& rows, const std::vector<Number>& values) {
  const auto& s = A.structure;
  // Stops here on a mismatch, because the last pointer tells how many row indices may be read
  // below.
  ASSERT_EQ(std::vector(s.columnPointers, s.columnPointers + s.columnCount + 1), pointers);
  EXPECT_EQ(std::vector(s.rowIndexArray, s.rowIndexArray + rows.size()), rows);
  // An empty list reads nothing, so it also suits patterns, whose value array is null.
  for (size_t k = 0; k < values.size(); ++k) EXPECT_EQ(A.values[k], Narrow<T>(values[k])) << k;
}

// What `read` writes to the standard error stream; it must return NULL.
std::string RefusalOf(const auto& read) {
  testing::internal::CaptureStderr();
  // Reduced to a bool while the output is still being captured.
  const bool accepted = read() != nullptr;
  const std::string message = testing::internal::GetCapturedStderr();
  // The word has no line end, so it cannot be mistaken for one of the readers' messages.
  return accepted ? "accepted" : message;
}

template <typename T>
std::string Refusal(NorvFileFormat format, std::string_view text) {
  return RefusalOf([&] { return ReadText<T>(format, text); });
}

}  // namespace norv::test
