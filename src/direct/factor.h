// Making a numeric factorization, below the argument checks.
#pragma once

#include "dense/element.h"
#include "symbolic/analysis.h"

#include <norv/factorization.h>

namespace norv {

// Factors with an existing analysis, to which the result holds a reference whatever its status.
// factorStorage may be NULL, to have it allocated.
template <Element T>
NorvOpaqueFactorization<T> FactorNumerically(const NorvOpaqueSymbolicFactorization& symbolic,
                                             const NorvMatrix<T>& matrix,
                                             const NorvNumericFactorOptions& options,
                                             void* factorStorage, void* workspace);

// Analyses by `steps`, then factors: the one-shot factorization of the symmetric and LU families.
template <Element T>
NorvOpaqueFactorization<T> AnalyseAndFactor(const AnalysisSteps& steps, NorvFactorizationType type,
                                            const NorvMatrix<T>& matrix,
                                            const NorvSymbolicFactorOptions& symbolicOptions,
                                            const NorvNumericFactorOptions& numericOptions);

}  // namespace norv
