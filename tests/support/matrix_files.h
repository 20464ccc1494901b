// The file readers under one name for all element types, with results that free themselves.
#pragma once

#include <norv/matrix_file.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace norv::test {

struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};
template <typename T>
using FileMatrix = std::unique_ptr<NorvMatrix<T>, FreeBlock>;

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

template <typename T>
inline constexpr auto kReadMatrix = nullptr;
#define NORV_DEFINE(T, Suffix) \
  template <>                  \
  inline constexpr auto kReadMatrix<T> = NorvReadMatrix_##Suffix;
NORV_FOR_EACH_ELEMENT(NORV_DEFINE)
#undef NORV_DEFINE

// Reads a file with these contents.
template <typename T>
FileMatrix<T> ReadText(NorvFileFormat format, std::string_view text, std::span<char> title = {}) {
  const File file(fmemopen(const_cast<char*>(text.data()), text.size(), "r"));
  return FileMatrix<T>(kReadMatrix<T>(file.get(), format, title.size(), title.data()));
}

// The text that the writer leaves, and its result.
struct Written {
  int result;
  std::string text;
};

template <typename T>
Written WriteText(const NorvMatrix<T>& A, const char* title = nullptr,
                  NorvFileFormat format = NorvFileFormatHarwellBoeing) {
  char* buffer = nullptr;
  size_t size = 0;
  const int result = NorvWriteMatrix(File(open_memstream(&buffer, &size)).get(), format, title, A);
  const std::unique_ptr<char, FreeBlock> owner(buffer);
  return {result, {buffer, size}};
}

}  // namespace norv::test
