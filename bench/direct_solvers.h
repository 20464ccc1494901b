// Benchmarks of the direct solvers, all with default options.
#pragma once

#include "problems.h"

#include <functional>
#include <string>

namespace norv::bench {

// The peak of the bytes allocated through the callbacks while a matrix is analysed and factored,
// and the bytes that the analysis states, with its own.
struct MemoryUse {
  size_t peak = 0;
  size_t stated = 0;
};
MemoryUse MeasureFactorMemory(NorvFactorizationType type, NorvMatrix_Double matrix,
                              const NorvNumericFactorOptions& options);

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

struct Entry {
  int row;
  int column;
};

// What updating an LU factorization for one changed entry costs, against refactoring it.
void RegisterUpdate(const std::string& name, const std::function<Matrix()>& make, Entry entry);

// The growth of that cost, for a change at each end of a chain: one of them reaches all of it.
void RegisterUpdateGrowth(const std::string& name, Matrix (*make)(int), int n);

}  // namespace norv::bench
