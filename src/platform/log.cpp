/*
 * Formats error messages onto stderr, each kept whole among threads.
 */
#include "platform/log.h"

#include <cstdio>
#include <string_view>

namespace norv::platform {

void LogError(const char* format, va_list arguments) {
  // The lock is recursive, so the stdio calls below can retake it.
  flockfile(stderr);
  std::vfprintf(stderr, format, arguments);
  if (!std::string_view(format).ends_with('\n')) std::fputc('\n', stderr);
  std::fflush(stderr);
  funlockfile(stderr);
}

}  // namespace norv::platform
