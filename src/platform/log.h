// The system log, which here is the standard error stream.
#pragma once

#include <cstdarg>

namespace norv::platform {

// Writes one message at error level, ending it with a line feed if the format does not.
[[gnu::format(printf, 1, 0)]] void LogError(const char* format, va_list arguments);

}  // namespace norv::platform
