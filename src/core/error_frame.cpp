/*
 * Turns a printf-style message into a call of the handler, or into a log entry followed by an
 * abort. The variadic members differ only in what they return once a handler has come back; Stop
 * bypasses the handler altogether.
 */
#include "core/error_frame.h"

#include "platform/log.h"

#include <norv/unchecked/matrix.h>

#include <cstdio>
#include <cstdlib>

void _NorvTrap() { std::abort(); }

namespace norv {

void ErrorFrame::deliver(const char* format, va_list arguments) const {
  if (!handler_) {
    platform::LogError(format, arguments);
    _NorvTrap();
  }
  // Longer messages are cut to 255 characters. The buffer dies with this call, so a handler must
  // copy what it wants to keep.
  char message[256] = {};
  std::vsnprintf(message, sizeof message, format, arguments);
  handler_(message);
}

void ErrorFrame::report(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  deliver(format, arguments);
  va_end(arguments);
}

NorvStatusCode ErrorFrame::fail(NorvStatusCode status, const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  deliver(format, arguments);
  va_end(arguments);
  return status;
}

bool ErrorFrame::refuse(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  deliver(format, arguments);
  va_end(arguments);
  return false;
}

void Stop(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  platform::LogError(format, arguments);
  va_end(arguments);
  _NorvTrap();
}

}  // namespace norv
