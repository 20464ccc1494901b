// What the readers of both formats share: lines, the title, and refusals.
#pragma once

#include "io/matrix_block.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>

namespace norv {

// The lines of a stream, of any length.
class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader() { std::free(buffer_); }

  // The next line with its line feed, valid until the following call. NULL at the end of the
  // stream, and after an error.
  const char* next() {
    if (std::exchange(repeat_, false)) return buffer_;
    return getline(&buffer_, &capacity_, file_) < 0 ? nullptr : buffer_;
  }

  // Makes next() return the same line once more.
  void putBack() { repeat_ = true; }

 private:
  std::FILE* file_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  bool repeat_ = false;
};

// Stores as much of `text` as fits, as a C string.
void StoreTitle(std::string_view text, std::span<char> title);

// Says why a file cannot be read, and returns false. Unlike an ErrorFrame it never stops the
// process: a bad file is no fault of the caller's.
[[gnu::cold, gnu::format(printf, 1, 2)]] bool RefuseFile(const char* format, ...);

template <Element T>
bool CheckAllocated(const MatrixBlock<T>& block, const MatrixCounts& counts) {
  return block || RefuseFile("Cannot hold a %ld x %ld matrix with %ld entries.\n", counts.rows,
                             counts.columns, counts.entries);
}

bool CheckShapeSuitsKind(const MatrixCounts& counts, NorvMatrixKind kind);

// A symmetric or Hermitian matrix is taken from its lower triangle, so an entry that a file holds
// only above the diagonal would be lost without a word.
bool CheckLowerTriangleIsWhole(NorvMatrixKind kind, std::span<const int64_t> pointers,
                               std::span<const int32_t> rows);

}  // namespace norv
