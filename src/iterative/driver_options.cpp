/*
 * Formats a progress line, cut to 199 characters, in a local buffer that lasts only for the
 * handler's call.
 */
#include "iterative/driver_options.h"

#include <cstdarg>
#include <cstdio>

namespace norv {

void ReportProgress(NorvStatusHandler handler, const char* format, ...) {
  if (!handler) return;
  char line[200];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  handler(line);
}

}  // namespace norv
