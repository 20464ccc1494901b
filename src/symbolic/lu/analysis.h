// The symbolic analysis for LU. Its record is an LUSymbolicRecord.
#pragma once

#include "core/attributes.h"
#include "symbolic/analysis.h"

namespace norv {

extern const AnalysisSteps kLUAnalysis;

inline bool CheckLUKind(NorvMatrixKind kind, const ErrorFrame& errors) {
  if (!CheckKindIsValid(kind, errors)) return false;
  return kind == NorvOrdinary ||
         errors.refuse("LU factorization only supports matrices of kind NorvOrdinary.\n");
}

}  // namespace norv
