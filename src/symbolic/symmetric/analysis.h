// The analysis for Cholesky and LDL^T, to be run by Analyse or AnalyseForOneShot. It leaves a
// SymmetricSymbolicRecord.
#pragma once

#include "symbolic/analysis.h"

namespace norv {

extern const AnalysisSteps kSymmetricAnalysis;

}  // namespace norv
