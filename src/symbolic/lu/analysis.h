// The symbolic analysis for LU. Its record is an LUSymbolicRecord.
#pragma once

#include "symbolic/analysis.h"

namespace norv {

extern const AnalysisSteps kLUAnalysis;

}  // namespace norv
