// The library's own preconditioners.
#pragma once

#include "core/error_frame.h"
#include "dense/element.h"

#include <norv/preconditioner.h>

namespace norv {

// Refuses a type that the library cannot make of A.
template <Element T>
bool CheckCanPrecondition(NorvPreconditionerType type, const NorvMatrix<T>& A,
                          const ErrorFrame& errors);

// Needs that check to have passed. Returns the empty record if there is no memory.
template <Element T>
NorvOpaquePreconditioner<T> CreatePreconditioner(NorvPreconditionerType type,
                                                 const NorvMatrix<T>& A);

template <Element T>
void ReleasePreconditioner(const NorvOpaquePreconditioner<T>& preconditioner);

}  // namespace norv
