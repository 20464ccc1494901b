// Benchmarks of the direct solvers, all with default options.
#pragma once

#include "problems.h"

#include <functional>
#include <string>

namespace norv::bench {

// Ceilings, as multiples of the yardsticks.
struct Budget {
  double analysisM;
  double serialFactorG;
  double parallelFactorG;
  double solveM;
};

// The analysis, a refactor and a solve with one right-hand side, on 1 and on 8 threads; and the
// peak of memory against the sizes that the analysis states.
void RegisterBudgets(const std::string& name, NorvFactorizationType type,
                     const std::function<Matrix()>& make, Budget budget);

// How much longer each of the three phases takes at size 4n than at n.
void RegisterGrowth(const std::string& name, NorvFactorizationType type, Matrix (*make)(int),
                    int n);

}  // namespace norv::bench
