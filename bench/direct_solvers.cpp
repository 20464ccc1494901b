/*
 * Measures direct solvers: the time of their analysis, factorization, solve and update, and the
 * memory they take. Each timed benchmark body builds a Solver, which forms its right-hand side
 * from a known solution, and then runs the phases on that one object. The order matters:
 * factorOnce comes before refactor, solve or update, and a solve comes before checkSolution. The
 * memory figures take another path, through the Ledger's callbacks and its process-wide counters.
 */
#include "direct_solvers.h"

#include "measure.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace norv::bench {
namespace {

// Threshold pivoting on the indefinite grids loses a few digits.
constexpr double kLargestBackwardError = 1e-10;

// A system with a known solution, and the three phases of solving it.
class Solver {
 public:
  // The initializers rely on the order of the fields: whole_ is filled before stored_ is derived
  // from it. The comparison relies on the enumerators that want only the lower triangle being
  // numbered no higher than NorvFactorizationLDLTTPP.
  Solver(NorvFactorizationType type, Matrix whole)
      : type_(type),
        whole_(std::move(whole)),
        stored_(type <= NorvFactorizationLDLTTPP ? LowerTriangle(whole_) : whole_),
        x_(whole_.columns) {
    PlainProduct(whole_, SampleVector(whole_.columns), b_);
  }
  // The destructor releases factored_, so a copy would release it a second time.
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;
  ~Solver() { NorvCleanup(factored_); }

  const Matrix& whole() const { return whole_; }
  NorvMatrix_Double matrix() { return stored_.view(); }

  // Keeps nothing, so each run analyses from scratch; its time includes the release.
  void analyse() { NorvCleanup(NorvFactor(type_, matrix().structure)); }
  // Call this once per solver, because the assignment does not release a factorization already
  // held.
  void factorOnce() { factored_ = NorvFactor(type_, matrix()); }
  void refactor() { NorvRefactor(matrix(), &factored_); }
  void solve() {
    NorvSolve(factored_, DenseVector_Double{whole_.rows, b_.data()}, {whole_.columns, x_.data()});
  }

  // Changes one entry a little, and the factorization with it.
  void update(int row, int column) {
    const auto rows = whole_.indices.begin();
    // The entry must be stored in the matrix: the search starts at its column but does not stop at
    // the column's end.
    const auto k = std::find(rows + whole_.pointers[column], whole_.indices.end(), row) - rows;
    // One index serves both matrices, which holds only when stored_ is a full copy, so update is
    // for types that do not store a triangle. Changing whole_ as well keeps checkSolution honest.
    // The factor compounds: seven updates multiply the entry by about 1.07.
    stored_.values[k] = whole_.values[k] *= 1.01;
    const int changed[] = {row, column};
    NorvUpdateFactor(0, &factored_, 1, changed, matrix());
  }

  // Judges the x_ of the latest solve, so solve again after a refactor or an update. Without any
  // solve x_ is still zero, the error comes out as 1, and the check fails.
  void checkSolution(benchmark::State& state) const {
    const double error = BackwardError(whole_, x_, b_);
    state.counters["error"] = error;
    Require(state, error <= kLargestBackwardError, "the residual is too large");
  }

 private:
  NorvFactorizationType type_;
  Matrix whole_;
  Matrix stored_;
  std::vector<double> b_;
  std::vector<double> x_;
  NorvOpaqueFactorization_Double factored_ = {};
};

void MeasureMemory(benchmark::State& state, NorvFactorizationType type, NorvMatrix_Double matrix) {
  MemoryUse use;
  BestTime(state,
           [&] { use = MeasureFactorMemory(type, matrix, DefaultNumericFactorOptions_Double); });
  // With threshold pivoting, delayed pivots may need more than the analysis foresaw, so twice the
  // stated size is allowed; otherwise the peak must stay within it.
  const bool delaysPivots =
      type == NorvFactorizationLDLTTPP || type == NorvFactorizationLUThresholdPivoting;
  state.counters["peak_MiB"] = double(use.peak) / (1 << 20);
  Report(state, "of_stated", double(use.peak) / double(use.stated), delaysPivots ? 2 : 1);
  Require(state, Ledger::Live() == 0, "memory was not released");
}

// Only one of the two timings can use the benchmark's iterations, so the small problem gets seven
// runs of its own. A phase of linear cost shows a ratio near 4. Both solvers are factored first,
// whatever the phase, since refactor, solve and update need it, as does the closing check.
void MeasureGrowth(benchmark::State& state, Solver& small, Solver& large,
                   const std::function<void(Solver&)>& phase) {
  small.factorOnce();
  large.factorOnce();
  const double before = BestTime(7, [&] { phase(small); });
  const double after = BestTime(state, [&] { phase(large); });
  state.counters["n_ms"] = 1e3 * before;
  state.counters["4n_over_n"] = after / before;
  large.solve();
  large.checkSolution(state);
}

}  // namespace

MemoryUse MeasureFactorMemory(NorvFactorizationType type, NorvMatrix_Double matrix,
                              const NorvNumericFactorOptions& options) {
  Ledger::StartPeak();
  const NorvOpaqueSymbolicFactorization symbolic =
      NorvFactor(type, matrix.structure, Ledger::kOptions);
  // Must be read while the symbolic factorization is alive, because Live() supplies its own size.
  // If it holds 1 MiB and states 10 for the factor and 2 for the workspace, the result is 13.
  const size_t stated = Ledger::Live() + symbolic.factorBytesDouble + symbolic.workspaceBytesDouble;
  NorvCleanup(NorvFactor(symbolic, matrix, options));
  NorvCleanup(symbolic);
  return {Ledger::Peak(), stated};
}

// The bodies run after this function has returned, so they capture by value and call make
// themselves; no matrix exists until its benchmark runs.
void RegisterBudgets(const std::string& name, NorvFactorizationType type,
                     const std::function<Matrix()>& make, Budget budget) {
  for (const int threads : {1, 8}) {
    Register(name + "/analysis", 7, threads, [=](benchmark::State& state) {
      Solver solver(type, make());
      const double seconds = BestTime(state, [&] { solver.analyse(); });
      Report(state, "M", seconds / YardstickM(solver.whole()), budget.analysisM);
    });
    Register(name + "/factor", 5, threads, [=](benchmark::State& state) {
      Solver solver(type, make());
      solver.factorOnce();
      const double seconds = BestTime(state, [&] { solver.refactor(); });
      Report(state, "G", seconds / YardstickG(),
             threads == 1 ? budget.serialFactorG : budget.parallelFactorG);
      // The solve follows the timed refactors, so the error checks their result and not that of
      // factorOnce.
      solver.solve();
      solver.checkSolution(state);
    });
    Register(name + "/solve", 10, threads, [=](benchmark::State& state) {
      Solver solver(type, make());
      solver.factorOnce();
      const double seconds = BestTime(state, [&] { solver.solve(); });
      Report(state, "M", seconds / YardstickM(solver.whole()), budget.solveM);
      solver.checkSolution(state);
    });
    Register(name + "/memory", 1, threads, [=](benchmark::State& state) {
      MeasureMemory(state, type, Solver(type, make()).matrix());
    });
  }
}

void RegisterGrowth(const std::string& name, NorvFactorizationType type, Matrix (*make)(int),
                    int n) {
  const std::pair<const char*, void (Solver::*)()> phases[] = {
      {"analysis", &Solver::analyse}, {"factor", &Solver::refactor}, {"solve", &Solver::solve}};
  for (const auto& phase : phases) {
    // Capturing by value copies the pair itself, so it outlives the local array.
    Register("growth/" + name + "/" + phase.first, 7, 1, [=](benchmark::State& state) {
      Solver small(type, make(n));
      Solver large(type, make(4 * n));
      MeasureGrowth(state, small, large, phase.second);
    });
  }
}

void RegisterUpdate(const std::string& name, const std::function<Matrix()>& make, Entry entry) {
  Register("update/" + name, 7, 1, [=](benchmark::State& state) {
    Solver solver(NorvFactorizationLUAuto, make());
    solver.factorOnce();
    const double refactor = BestTime(5, [&] { solver.refactor(); });
    const double update = BestTime(state, [&] { solver.update(entry.row, entry.column); });
    state.counters["of_refactor"] = update / refactor;
    solver.solve();
    solver.checkSolution(state);
  });
}

void RegisterUpdateGrowth(const std::string& name, Matrix (*make)(int), int n) {
  Register("growth/update/" + name, 7, 1, [=](benchmark::State& state) {
    Solver small(NorvFactorizationLUAuto, make(n));
    Solver large(NorvFactorizationLUAuto, make(4 * n));
    const auto updateEnds = [](Solver& solver) {
      const Matrix& a = solver.whole();
      // The last stored entry of column 0 is row 1 in a tridiagonal matrix and row n - 1 in an
      // arrow. The second update changes a diagonal entry near the other end, and the phase times
      // both together.
      solver.update(a.indices[a.pointers[1] - 1], 0);
      solver.update(a.rows - 2, a.rows - 2);
    };
    MeasureGrowth(state, small, large, updateEnds);
  });
}

}  // namespace norv::bench
