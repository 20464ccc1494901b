/*
 * Times actions, relates the results to yardsticks and budgets, and counts the bytes that pass
 * through a pair of allocation callbacks. A body given to Register runs with its thread count
 * already set, times its work with BestTime, and hands the outcome to Report and Require. The
 * failure flag and the ledger are shared by the whole process, and a mutex guards the ledger.
 */
#include "measure.h"

#include <cblas.h>
#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace norv::bench {
namespace {

bool anyFailed = false;

std::mutex ledgerMutex;
// Release receives only an address, so the size of each block is remembered here.
std::unordered_map<void*, size_t> ledgerSizes;
size_t ledgerLive = 0;
size_t ledgerPeak = 0;

double TimeOnce(const Action& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

double BestTime(int runs, const Action& action) {
  double best = INFINITY;
  for (int run = 0; run < runs; ++run) best = std::min(best, TimeOnce(action));
  return best;
}

double BestTime(benchmark::State& state, const Action& action) {
  double best = INFINITY;
  for (auto _ : state) {
    const double seconds = TimeOnce(action);
    // Register asks for manual time, so each iteration must supply its own.
    state.SetIterationTime(seconds);
    best = std::min(best, seconds);
  }
  state.counters["best_ms"] = 1e3 * best;
  return best;
}

double YardstickG() {
  static const double seconds = [] {
    constexpr int n = 1000;
    const std::vector<double> a = SampleVector(n * n);
    std::vector<double> c(a.size());
    // Register may already have set a thread count for the running benchmark, so it is saved and
    // put back.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const double best = BestTime(10, [&] {
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1, a.data(), n, a.data(), n,
                  0, c.data(), n);
    });
    omp_set_num_threads(threads);
    return best;
  }();
  return seconds;
}

double YardstickM(const Matrix& a) {
  const std::vector<double> x = SampleVector(a.columns);
  std::vector<double> y;
  // Measured anew at each call, since it depends on the matrix. The first run also allocates y, a
  // cost that the best of 30 leaves out.
  return BestTime(30, [&] { PlainProduct(a, x, y); });
}

void Report(benchmark::State& state, const char* unit, double figure, double budget) {
  state.counters[unit] = figure;
  state.counters["budget"] = budget;
  if (figure > budget) state.SetLabel("OVER BUDGET");
}

void Require(benchmark::State& state, bool good, const char* complaint) {
  if (good) return;
  anyFailed = true;
  state.SkipWithError(complaint);
}

bool AnyFailed() { return anyFailed; }

void Register(const std::string& name, int runs, int threads,
              std::function<void(benchmark::State&)> body) {
  const auto run = [threads, body = std::move(body)](benchmark::State& state) {
    // Set when the benchmark runs, not at registration, because all benchmarks are registered
    // before the first one starts.
    omp_set_num_threads(threads);
    body(state);
  };
  benchmark::RegisterBenchmark((name + "/threads:" + std::to_string(threads)).c_str(), run)
      ->Iterations(runs)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

void* Ledger::Allocate(size_t bytes) {
  constexpr size_t kHugePage = size_t{2} << 20;
  void* block = nullptr;
  // Blocks of 4 MiB and more are aligned to 2 MiB, so that huge pages can back them.
  if (bytes >= 2 * kHugePage) {
    if (posix_memalign(&block, kHugePage, bytes) == 0) madvise(block, bytes, MADV_HUGEPAGE);
  } else {
    block = std::malloc(bytes);
  }
  const std::lock_guard lock(ledgerMutex);
  // Stores the size and adds it to the live bytes in one step. After blocks of 10 and 5 bytes and
  // the release of the first, 5 are live and the peak is 15.
  ledgerLive += ledgerSizes[block] = bytes;
  ledgerPeak = std::max(ledgerPeak, ledgerLive);
  return block;
}

void Ledger::Release(void* block) {
  const std::lock_guard lock(ledgerMutex);
  ledgerLive -= std::exchange(ledgerSizes[block], 0);
  std::free(block);
}

void Ledger::StartPeak() {
  const std::lock_guard lock(ledgerMutex);
  // Starts from the live bytes and not from zero, so blocks still held count towards the next
  // peak.
  ledgerPeak = ledgerLive;
}

size_t Ledger::Live() {
  const std::lock_guard lock(ledgerMutex);
  return ledgerLive;
}

size_t Ledger::Peak() {
  const std::lock_guard lock(ledgerMutex);
  return ledgerPeak;
}

}  // namespace norv::bench
