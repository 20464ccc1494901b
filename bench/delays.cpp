// Threshold pivoting can delay nearly every pivot. The fronts then hold what is in effect a dense
// matrix, and the fair comparison is a dense factorization of the whole: its time, and the memory
// of its n^2 elements.

#include "delays.h"

#include "direct_solvers.h"
#include "measure.h"
#include "problems.h"

#include <omp.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

extern "C" void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* pivots,
                        int* info);

namespace norv::bench {
namespace {

constexpr double kMiB = 1 << 20;

double DenseBytes(int n) { return 8.0 * n * n; }

// LAPACK's LU with partial pivoting, on the calling thread's BLAS threads.
double DenseLUTime(const Matrix& a) {
  const int n = a.rows;
  std::vector<double> dense(size_t(n) * n);
  std::vector<int> pivots(n);
  return BestTime(1, [&] {
    std::ranges::fill(dense, 0.0);
    for (int j = 0; j < n; ++j) {
      for (int64_t p = a.pointers[j]; p < a.pointers[j + 1]; ++p)
        dense[a.indices[p] + size_t(j) * n] = a.values[p];
    }
    int info = 0;
    dgetrf_(&n, &n, dense.data(), &n, pivots.data(), &info);
  });
}

// A factor and a refactor of `stored`, with the solution of the whole checked.
double RefactorTime(benchmark::State& state, NorvFactorizationType type, Matrix& whole,
                    Matrix& stored, const NorvNumericFactorOptions& options) {
  NorvOpaqueFactorization_Double factored = NorvFactor(type, stored.view(), {}, options);
  const double seconds = BestTime(state, [&] { NorvRefactor(stored.view(), &factored); });
  std::vector<double> b;
  PlainProduct(whole, SampleVector(whole.columns), b);
  std::vector<double> x(whole.columns);
  NorvSolve(factored, DenseVector_Double{whole.rows, b.data()}, {whole.columns, x.data()});
  const double error = BackwardError(whole, x, b);
  state.counters["error"] = error;
  Require(state, factored.statusCode == NorvStatusSuccess && error < 1e-8, "the solve is wrong");
  NorvCleanup(factored);
  return seconds;
}

void ReportMemory(benchmark::State& state, const MemoryUse& use, int n) {
  state.counters["peak_MiB"] = double(use.peak) / kMiB;
  state.counters["stated_MiB"] = double(use.stated) / kMiB;
  state.counters["dense_MiB"] = DenseBytes(n) / kMiB;
  Require(state, Ledger::Live() == 0, "memory was not released");
}

// The circuit, with pivots that must each be the largest of their column.
void RegisterCircuit(int n) {
  const NorvNumericFactorOptions everyPivotLargest = {.pivotThreshold = 1};
  Register("delays/LU/Circuit/factor", 3, 1, [=](benchmark::State& state) {
    Matrix a = CircuitLike(n);
    const double dense = DenseLUTime(a);
    const double seconds =
        RefactorTime(state, NorvFactorizationLUThresholdPivoting, a, a, everyPivotLargest);
    state.counters["dense_ms"] = 1e3 * dense;
    Report(state, "of_dense", seconds / dense, 1.5);
  });
  Register("delays/LU/Circuit/memory", 1, 1, [=](benchmark::State& state) {
    Matrix a = CircuitLike(n);
    MemoryUse use;
    BestTime(state, [&] {
      use = MeasureFactorMemory(NorvFactorizationLUThresholdPivoting, a.view(), everyPivotLargest);
    });
    ReportMemory(state, use, a.rows);
    Report(state, "of_dense", double(use.peak) / DenseBytes(n), 2);
  });
}

// At the default threshold fewer pivots are delayed, but their number still grows with n.
void RegisterCircuitGrowth(int first, int last) {
  Register("delays/LU/CircuitGrowth/memory", 1, 1, [=](benchmark::State& state) {
    double worst = 0;
    double before = 0;
    BestTime(state, [&] {
      for (int n = first; n <= last; n *= 2) {
        Matrix a = CircuitLike(n);
        const MemoryUse use = MeasureFactorMemory(NorvFactorizationLUThresholdPivoting, a.view(),
                                                  DefaultNumericFactorOptions_Double);
        const double peak = double(use.peak);
        state.counters["peak_MiB_" + std::to_string(n)] = peak / kMiB;
        if (before > 0) worst = std::max(worst, peak / before);
        before = peak;
      }
    });
    Require(state, Ledger::Live() == 0, "memory was not released");
    Report(state, "worst_doubling", worst, 5);
  });
}

// A 3-D grid whose diagonal is zero, or nearly, so that most 1 x 1 pivots fail. The budgets of the
// factorization, on 1 and on 8 threads, are what it took before delayed columns were stored once.
void RegisterZeroDiagonalGrid(const std::string& name, int k, double shift,
                              std::pair<double, double> budgetG) {
  for (const int threads : {1, 8}) {
    Register("delays/LDLT/" + name + "/factor", 3, threads, [=](benchmark::State& state) {
      Matrix whole = Grid(k, 3, shift, 0);
      Matrix lower = LowerTriangle(whole);
      const double seconds = RefactorTime(state, NorvFactorizationLDLTTPP, whole, lower,
                                          DefaultNumericFactorOptions_Double);
      const double n = whole.rows;
      Report(state, "G", seconds / YardstickG(), threads == 1 ? budgetG.first : budgetG.second);
      // A dense LDL^T takes n^3 / 3 multiply-adds, and G is 10^9 of them.
      state.counters["dense_G_by_count"] = n * n * n / 3 / 1e9;
    });
  }
  Register("delays/LDLT/" + name + "/memory", 1, 1, [=](benchmark::State& state) {
    Matrix lower = LowerTriangle(Grid(k, 3, shift, 0));
    MemoryUse use;
    BestTime(state, [&] {
      use = MeasureFactorMemory(NorvFactorizationLDLTTPP, lower.view(),
                                DefaultNumericFactorOptions_Double);
    });
    ReportMemory(state, use, lower.rows);
    Report(state, "of_stated", double(use.peak) / double(use.stated), 3);
  });
}

}  // namespace

void RegisterDelays(bool tiny) {
  RegisterCircuit(tiny ? 200 : 8000);
  if (tiny) {
    RegisterCircuitGrowth(100, 200);
  } else {
    RegisterCircuitGrowth(4000, 32000);
  }
  RegisterZeroDiagonalGrid("Grid3D24", tiny ? 5 : 24, 5.9999, {8, 6.5});
  RegisterZeroDiagonalGrid("Grid3D30", tiny ? 6 : 30, 6, {45, 25});
}

}  // namespace norv::bench
