// The entry points for files: they set the locale aside and choose the format.

#include "io/formats.h"
#include "io/reading.h"

#include <norv/matrix_file.h>

#include <clocale>

namespace norv {
namespace {

// Puts this thread, and no other, into the "C" locale for a scope. The caller's locale might have a
// decimal comma, or not take "I" for the capital of "i".
class ClassicLocale {
 public:
  ClassicLocale() = default;
  ClassicLocale(const ClassicLocale&) = delete;
  ClassicLocale& operator=(const ClassicLocale&) = delete;
  ~ClassicLocale() {
    uselocale(previous_);
    freelocale(classic_);
  }

 private:
  locale_t classic_ = newlocale(LC_ALL_MASK, "C", locale_t{});  // Built in, so it cannot fail.
  locale_t previous_ = uselocale(classic_);
};

template <Element T>
NorvMatrix<T>* ReadMatrix(std::FILE* file, NorvFileFormat format, size_t titleLength, char* title) {
  const ClassicLocale locale;
  const std::span<char> titleBuffer(title, title ? titleLength : 0);
  if (format == NorvFileFormatHarwellBoeing) return ReadHarwellBoeing<T>(file, titleBuffer);
  if (format == NorvFileFormatMatrixMarket) return ReadMatrixMarket<T>(file, titleBuffer);
  RefuseFile("Unrecognised sparse file format %d\n", int(format));
  return nullptr;
}

}  // namespace
}  // namespace norv

using namespace norv;

template <typename T>
int NorvWriteMatrix(std::FILE* file, NorvFileFormat format, const char* title,
                    NorvMatrix<T> matrix) {
  if (format != NorvFileFormatHarwellBoeing) return -1;
  const ClassicLocale locale;
  return WriteHarwellBoeing(file, title, matrix);
}

#define NORV_INSTANTIATE(T, Suffix)                                                     \
  template int NorvWriteMatrix(std::FILE*, NorvFileFormat, const char*, NorvMatrix<T>); \
  NorvMatrix<T>* NorvReadMatrix_##Suffix(std::FILE* file, NorvFileFormat format,        \
                                         size_t titleLength, char* title) {             \
    return ReadMatrix<T>(file, format, titleLength, title);                             \
  }
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)
