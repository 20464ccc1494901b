// The one way in which errors leave the library: to the caller's handler if there is one, and
// otherwise to the system log, after which the process stops.
#pragma once

#include <norv/status.h>

#include <cstdarg>

namespace norv {

class ErrorFrame {
 public:
  // Without a handler, none of the reporting functions returns.
  ErrorFrame() = default;
  explicit ErrorFrame(NorvErrorHandler handler) : handler_(handler) {}

  [[gnu::cold, gnu::format(printf, 2, 3)]] void report(const char* format, ...) const;

  // Reports, and returns `status` for the caller to return in turn.
  [[gnu::cold, gnu::format(printf, 3, 4)]] NorvStatusCode fail(NorvStatusCode status,
                                                               const char* format, ...) const;

  // Reports, and returns false: for checks, as in `return n > 0 || errors.refuse(...)`.
  [[gnu::cold, gnu::format(printf, 2, 3)]] bool refuse(const char* format, ...) const;

 private:
  [[gnu::format(printf, 2, 0)]] void deliver(const char* format, va_list arguments) const;

  NorvErrorHandler handler_ = nullptr;
};

// Logs and stops: for errors that no handler may intercept.
[[noreturn, gnu::cold, gnu::format(printf, 1, 2)]] void Stop(const char* format, ...);

}  // namespace norv
