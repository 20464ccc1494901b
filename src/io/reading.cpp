#include "io/reading.h"

#include "platform/log.h"

#include <cstdarg>

namespace norv {

void StoreTitle(std::string_view text, std::span<char> title) {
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

}  // namespace norv
