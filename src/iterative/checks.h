// The argument checks that several entry points share. Each reports its refusal and returns false.
#pragma once

#include "core/error_frame.h"
#include "core/sparse_matrix.h"

#include <norv/preconditioner.h>

namespace norv {

inline bool IsEmpty(Shape shape) { return shape.rows < 1 || shape.columns < 1; }

inline bool CheckMatrixIsNotEmpty(Shape a, const ErrorFrame& errors) {
  return !IsEmpty(a) || errors.refuse("Bad matrix dimensions %dx%d\n", a.rows, a.columns);
}

// Refuses the two named operands unless they `match`.
inline bool CheckMatch(bool match, const char* firstName, Shape first, const char* secondName,
                       Shape second, const ErrorFrame& errors) {
  return match || errors.refuse("Dimensions of %s (%dx%d) and %s (%dx%d) do not match.", firstName,
                                first.rows, first.columns, secondName, second.rows, second.columns);
}

// Having no preconditioner at all is fine.
template <typename T>
bool CheckHasApply(const NorvOpaquePreconditioner<T>* preconditioner, const ErrorFrame& errors) {
  return !preconditioner || preconditioner->apply ||
         errors.refuse("preconditioner.apply must not be NULL.\n");
}

}  // namespace norv
