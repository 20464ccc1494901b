// The partial LU factorization of an assembled front, by three pivoting strategies. Each kernel
// returns the number of pivots that it eliminated, and subtracts their products from the
// contribution. None ever divides by zero.
#pragma once

#include "lu/elimination.h"

#include <norv/factorization.h>

#include <array>
#include <cmath>
#include <span>

namespace norv {

struct LUPivotRules {
  double pivotThreshold;
  double zeroThreshold;
  bool mayDelay;  // Whether a later front would inherit the candidates that are left.
};

template <Element T>
bool IsNaN(T x) {
  return std::isnan(std::real(x)) || std::isnan(std::imag(x));
}

// Pivots on the diagonal. Gives up at a zero or a NaN.
template <Element T>
int FactorLUFrontNoPivoting(const LUFront<T>& front, const LUPivotRules& rules,
                            const LUKernelScratch<T>& scratch);

// Pivots on the largest of the pivot rows. If that is negligible, a small number takes its place.
template <Element T>
int FactorLUFrontLocalPivoting(const LUFront<T>& front, const LUPivotRules& rules,
                               const LUKernelScratch<T>& scratch);

// Eliminates the candidates that are large enough against their whole column, and delays the rest.
template <Element T>
int FactorLUFrontThresholdPivoting(const LUFront<T>& front, const LUPivotRules& rules,
                                   const LUKernelScratch<T>& scratch);

// By factorization type, counted from NorvFactorizationLUNoPivoting.
template <Element T>
inline constexpr std::array kLUFrontKernelTable = {
    FactorLUFrontNoPivoting<T>, FactorLUFrontLocalPivoting<T>, FactorLUFrontThresholdPivoting<T>};

}  // namespace norv
