// Timing. Absolute times vary from run to run and from machine to machine, so every figure is the
// best of several, divided by a yardstick taken in the same run.
#pragma once

#include "problems.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace norv::bench {

using Action = std::function<void()>;

// The shortest of `runs` times, in seconds.
double BestTime(int runs, const Action& action);

// The same, with the runs as the iterations of a benchmark.
double BestTime(benchmark::State& state, const Action& action);

// G: one single-threaded dgemm of order 1000.
double YardstickG();

// M: one PlainProduct with the matrix.
double YardstickM(const Matrix& a);

// Shows a figure in the column `unit`, and its budget.
void Report(benchmark::State& state, const char* unit, double figure, double budget);

// Marks the benchmark, and the whole run, as failed unless `good`.
void Require(benchmark::State& state, bool good, const char* complaint);
bool AnyFailed();

void Register(const std::string& name, int runs, int threads,
              std::function<void(benchmark::State&)> body);

// Allocation callbacks that follow the live bytes. Like the library's own, they ask for huge pages
// for large blocks.
struct Ledger {
  static void* Allocate(size_t bytes);
  static void Release(void* block);

  // Sets the peak to what is live now.
  static void StartPeak();
  static size_t Live();
  static size_t Peak();

  static constexpr NorvSymbolicFactorOptions kOptions = {.allocate = Allocate, .release = Release};
};

}  // namespace norv::bench
