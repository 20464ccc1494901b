// Every solver against its budget. Takes the flags of Google Benchmark, and --tiny, which shrinks
// the problems until the run only shows that the program works.

#include "delays.h"
#include "direct_solvers.h"
#include "measure.h"
#include "problems.h"

#include <string_view>

namespace norv::bench {
namespace {

// Set in main before anything is registered. The matrix makers read it again through Side and
// Length when their benchmarks run, so it must not change later.
bool tiny = false;

int Side(int k) { return tiny ? 6 : k; }
int Length(int n) { return tiny ? 50 : n; }

void RegisterDirectSolvers() {
  constexpr auto kLLT = NorvFactorizationLLT;
  constexpr auto kLDLT = NorvFactorizationLDLTTPP;
  constexpr auto kLU = NorvFactorizationLUThresholdPivoting;
  constexpr auto kQR = NorvFactorizationHouseholderQR;

  // The four budgets are analysis, serial factor, parallel factor and solve: here a refactor may
  // take 25 G on one thread but only 7 G on eight.
  RegisterBudgets("LLT/Grid2D", kLLT, [] { return Grid(Side(700), 2, 0, 0); }, {120, 25, 7, 27});
  RegisterBudgets("LLT/Grid3D", kLLT, [] { return Grid(Side(44), 3, 0, 0); }, {130, 50, 11, 65});
  RegisterBudgets("LDLT/Grid2D", kLDLT, [] { return Grid(Side(500), 2, 0.1, 0); },
                  {120, 17, 5, 40});
  RegisterBudgets("LDLT/Grid3D", kLDLT, [] { return Grid(Side(36), 3, 0.5, 0); },
                  {130, 27, 12, 100});
  RegisterBudgets("LU/Grid2D", kLU, [] { return Grid(Side(500), 2, 0, 0.5); }, {380, 22, 22, 33});
  RegisterBudgets("LU/Grid3D", kLU, [] { return Grid(Side(36), 3, 0, 0.5); }, {570, 40, 28, 115});
  RegisterBudgets("LU/Chain", kLU, [] { return Chain(Length(100'000)); }, {100, 1, 1, 8});
  RegisterBudgets("QR/Gradient2D", kQR, [] { return Gradient(Side(400), 2); }, {130, 20, 20, 250});
  RegisterBudgets("QR/Gradient3D", kQR, [] { return Gradient(Side(28), 3); }, {160, 21, 21, 650});

  const int n = Length(100'000);
  RegisterGrowth("LLT/Arrow", kLLT, Arrow, n);
  RegisterGrowth("LDLT/Arrow", kLDLT, Arrow, n);
  // Chain counts blocks of three rows, so n / 4 = 25,000 blocks make 75,000 rows, and the larger
  // problem has 300,000.
  RegisterGrowth("LU/Chain", kLU, Chain, n / 4);
  RegisterGrowth("LU/Tridiagonal", kLU, Tridiagonal, n);
  RegisterGrowth("LU/Arrow", kLU, Arrow, n);
  RegisterGrowth("QR/WideBand", kQR, WideBand, n);
}

void RegisterUpdates() {
  const int k = Side(500);
  // The middle of the grid in natural numbering: for k = 500 it is 500 * 250 + 250 = 125,250. The
  // node after it is its neighbour along the first axis, so the off-diagonal entry below is
  // stored.
  const int centre = k * (k / 2) + k / 2;
  const auto grid = [=] { return Grid(k, 2, 0, 0.5); };
  RegisterUpdate("Grid2D/corner", grid, {0, 0});
  RegisterUpdate("Grid2D/centre", grid, {centre, centre});
  RegisterUpdate("Grid2D/offDiagonal", grid, {centre + 1, centre});
  RegisterUpdateGrowth("Tridiagonal", Tridiagonal, Length(100'000));
  RegisterUpdateGrowth("Arrow", Arrow, Length(100'000));
}

void MeasureMultiply(benchmark::State& state) {
  Matrix a = Grid(Side(80), 3, 0, 0);
  std::vector<double> x = SampleVector(a.columns);
  std::vector<double> y(a.rows);
  const double seconds = BestTime(state, [&] {
    NorvMultiply(a.view(), {a.columns, x.data()}, {a.rows, y.data()});
  });
  Report(state, "M", seconds / YardstickM(a), 1.1);
  // Passing y as the right-hand side makes the residual the difference between PlainProduct and
  // the library's product.
  Require(state, BackwardError(a, x, y) < 1e-15, "the product is wrong");
}

// With no tolerance to meet, the solve makes exactly its 100 steps.
void MeasureConjugateGradient(benchmark::State& state) {
  const Matrix a = Grid(Side(80), 3, 0, 0);
  Matrix lower = LowerTriangle(a);
  std::vector<double> b = SampleVector(a.rows);
  std::vector<double> x;
  const NorvIterativeMethod method = NorvConjugateGradient(
      {.errorHandler = [](const char*) {}, .iterationLimit = 100, .relTolerance = -1});
  const double seconds = BestTime(state, [&] {
    // Every run must start from zero, or later runs would continue from the previous solution.
    x.assign(a.columns, 0);
    NorvSolve(method, lower.view(), {a.rows, b.data()}, {a.columns, x.data()});
  });
  // The yardstick uses the whole matrix although the solver gets a triangle, so the budget allows
  // each of the 100 steps one plain product.
  Report(state, "M", seconds / YardstickM(a), 100);
  Require(state, BackwardError(a, x, b) < 1e-3, "the residual has not fallen");
}

}  // namespace
}  // namespace norv::bench

int main(int argc, char** argv) {
  using namespace norv::bench;
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows, so --tiny counts only if it is the sole
  // argument left. Together with an unknown flag it is reported as unrecognized, and the program
  // returns 2.
  tiny = argc == 2 && std::string_view(argv[1]) == "--tiny";
  if (!tiny && benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  // This first call measures G before any benchmark runs; the value is kept, so all figures in G
  // share one divisor.
  benchmark::AddCustomContext("G_ms", std::to_string(1e3 * YardstickG()));
  RegisterDirectSolvers();
  RegisterDelays(tiny);
  RegisterUpdates();
  Register("Multiply/Grid3D", 30, 1, MeasureMultiply);
  for (const int threads : {1, 8}) Register("CG/Grid3D", 5, threads, MeasureConjugateGradient);
  benchmark::RunSpecifiedBenchmarks();
  // Only a failed Require changes the exit code. A figure over its budget is merely labelled.
  return AnyFailed() ? 1 : 0;
}
