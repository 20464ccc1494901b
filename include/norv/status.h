// How the library says that something went wrong.
#pragma once

#include <cstdint>

/// The statusCode of a symbolic factorization, a factorization or a subfactor.
using NorvStatusCode = int32_t;
enum : NorvStatusCode {
  NorvStatusSuccess = 0,             ///< Complete and usable.
  NorvStatusEliminationFailed = -1,  ///< A pivot was unusable: for Cholesky, not positive.
  NorvStatusSingular = -2,           ///< Singular by its pattern, or by an exactly zero pivot.
  NorvStatusIncomplete = -3,         ///< Stopped early: no memory, a size overflow, no ordering.
  NorvStatusBadArgument = -4,        ///< An argument was refused.
  NorvStatusDestroyed = -2147483647  ///< 0x80000001: the object has been released.
};

/// Receives an error message of at most 255 characters, on the calling thread. The text is valid
/// only during the call. When the handler returns, so does the entry point that failed.
using NorvErrorHandler = void (*)(const char* message);
