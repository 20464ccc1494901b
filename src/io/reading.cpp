/*
 * Copies titles, logs refusals and checks matrices of symmetric kinds. RefuseFile returns false so
 * that a check can end in `|| RefuseFile(...)`. The lower triangle can be checked only once all
 * column pointers and row indices are set.
 */
#include "io/reading.h"

#include "core/carver.h"
#include "platform/log.h"

#include <algorithm>
#include <cstdarg>

namespace norv {

void StoreTitle(std::string_view text, std::span<char> title) {
  // An empty buffer has no room even for the NUL, and its size minus 1 would wrap around. One of 8
  // bytes gets "MatrixM" from "MatrixMarket Matrix".
  if (title.empty()) return;
  const size_t length = text.copy(title.data(), title.size() - 1);
  title[length] = '\0';
}

bool RefuseFile(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  platform::LogError(format, arguments);
  va_end(arguments);
  return false;
}

bool CheckShapeSuitsKind(const MatrixCounts& counts, NorvMatrixKind kind) {
  return kind == NorvOrdinary || counts.rows == counts.columns ||
         RefuseFile("A symmetric or Hermitian matrix must be square, but is %ld x %ld.\n",
                    counts.rows, counts.columns);
}

bool CheckLowerTriangleIsWhole(NorvMatrixKind kind, std::span<const int64_t> pointers,
                               std::span<const int32_t> rows) {
  if (kind == NorvOrdinary) return true;

  // The matrix keeps the file's order, so mirror images are looked up in a sorted copy.
  const Allocation block(rows.size_bytes());
  if (!block) return RefuseFile("Cannot hold %zu row indices.\n", rows.size());
  const std::span<int32_t> sorted = Carver(block).take<int32_t>(rows.size());
  std::ranges::copy(rows, sorted.begin());
  const auto column = [&](int32_t j) {
    return sorted.subspan(pointers[j], pointers[j + 1] - pointers[j]);
  };
  for (int32_t j = 0; j < std::ssize(pointers) - 1; ++j) {
    std::ranges::sort(column(j));
    for (const int32_t i : column(j)) {
      // Since i < j, column i was sorted in an earlier pass and can be searched. An entry in row
      // 1, column 3 needs one in row 3, column 1; their values are not compared.
      if (i < j && !std::ranges::binary_search(column(i), j)) {
        return RefuseFile("Entry (%d, %d) has no mirror image in the lower triangle.\n", i + 1,
                          j + 1);
      }
    }
  }
  return true;
}

}  // namespace norv
