// Reading a method record: the one place that picks a method.
#pragma once

#include "core/error_frame.h"
#include "iterative/cg.h"
#include "iterative/gmres.h"
#include "iterative/lsmr.h"

namespace norv {

// Calls body with the options of the method, whose type then selects among the overloads of Iterate
// and Solve.
auto WithOptions(const NorvIterativeMethod& method, auto body) {
  if (method.methodCode == NorvMethodLSMR) return body(method.methodOptions.lsmr);
  if (method.methodCode == NorvMethodGMRES) return body(method.methodOptions.gmres);
  return body(method.methodOptions.cg);
}

inline ErrorFrame ErrorsOf(const NorvIterativeMethod& method) {
  return ErrorFrame(WithOptions(method, [](const auto& options) { return options.errorHandler; }));
}

// Whether the method can work with an operator of these dimensions.
inline bool AcceptsShape(const NorvIterativeMethod& method, int m, int n) {
  return m == n || method.methodCode == NorvMethodLSMR;
}

}  // namespace norv
