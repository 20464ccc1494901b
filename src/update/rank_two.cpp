// Symmetric rank-two modifications, applied at solve time by the Woodbury identity.
//
// With U = [e_j, w] and W = [w, e_j], the modified matrix is A' = A - U W^T, and
//
//   A'^-1 b = y + T (W^T y),   where y = A^-1 b,   T = V (I - W^T V)^-1,   V = A^-1 U.
//
// A is itself the base matrix with all earlier modifications, so a solve corrects the base solution
// by one record after another.

#include "core/allocation.h"
#include "core/carver.h"
#include "core/dense_operand.h"
#include "core/handle.h"
#include "direct/solve.h"

#include <norv/rank_two.h>

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <utility>

// Heads a block from the system allocator that also holds its arrays.
struct RankTwoUpdate {
  norv::MatrixView<double> correction;  // T
  int32_t changedIndex;                 // j
  std::span<int32_t> indices;           // w
  std::span<double> values;
  RankTwoUpdate* next = nullptr;
};

namespace norv {
namespace {

// W^T y
std::array<double, 2> Project(const RankTwoUpdate& update, VectorView<double> y) {
  double sum = 0;
  for (size_t t = 0; t < update.indices.size(); ++t) sum += update.values[t] * y[update.indices[t]];
  return {sum, y[update.changedIndex]};
}

// y += T (W^T y)
void Correct(const RankTwoUpdate& update, VectorView<double> y) {
  const auto [s0, s1] = Project(update, y);
  const MatrixView<double> t = update.correction;
  for (int i = 0; i < y.size(); ++i) y[i] = t(i, 1) * s1 + (t(i, 0) * s0 + y[i]);
}

bool SolveModified(const NorvRankTwoState& state, const DenseMatrix<double>& XB) {
  if (!TrySolveInPlace(*state.baseFactorization, XB)) return false;
  const OperandView<double> x(XB);
  for (const RankTwoUpdate* update = state.firstUpdate; update; update = update->next) {
    for (int column = 0; column < x.columns(); ++column) Correct(*update, x.column(column));
  }
  return true;
}

bool CheckSizes(const NorvOpaqueSymbolicFactorization& symbolic, int n, int j, int k,
                const ErrorFrame& errors) {
  if (const Shape shape = StoredShape(symbolic); shape.rows != n || shape.columns != n) {
    return errors.refuse("n (%d) is not the order of the factorized matrix (%dx%d).\n", n,
                         shape.rows, shape.columns);
  }
  if (!InRange(j, n)) return errors.refuse("j (%d) must lie between 0 and %d.\n", j, n - 1);
  return (0 <= k && k <= n) || errors.refuse("k (%d) must lie between 0 and %d.\n", k, n);
}

CheckedSize RecordBytes(int n, int k) {
  return (CheckedSize(n) * 2 + k) * sizeof(double) + CheckedSize(k) * sizeof(int32_t) +
         sizeof(RankTwoUpdate);
}

// The record's correction starts as zero.
RankTwoUpdate& PlaceRecord(Carver carve, int n, int j, std::span<const int> indices,
                           std::span<const double> values) {
  RankTwoUpdate& update = *new (carve.take<RankTwoUpdate>(1).data()) RankTwoUpdate{};
  update.correction = {carve.takeFilled<double>(CheckedSize(n) * 2, 0), n, 2};
  update.changedIndex = j;
  update.values = carve.take<double>(values.size());
  update.indices = carve.take<int32_t>(indices.size());
  std::ranges::copy(values, update.values.begin());
  std::ranges::copy(indices, update.indices.begin());
  return update;
}

// Makes the correction U = [e_j, w]. Until e_j is written, its column marks the rows of w.
bool ScatterModification(RankTwoUpdate& update, const ErrorFrame& errors) {
  const MatrixView<double> u = update.correction;
  for (size_t t = 0; t < update.indices.size(); ++t) {
    const int i = update.indices[t];
    if (!InRange(i, u.rows()))
      return errors.refuse("indices[%zu] (%d) must lie between 0 and %d.\n", t, i, u.rows() - 1);
    if (std::exchange(u(i, 0), 1) != 0)
      return errors.refuse("indices[%zu] (%d) repeats an earlier index.\n", t, i);
    u(i, 1) = update.values[t];
  }
  for (const int i : update.indices) u(i, 0) = 0;
  u(update.changedIndex, 0) = 1;
  return true;
}

// Turns the correction from V into T = V C^-1, where C = I - W^T V is the capacitance matrix.
void DivideByCapacitance(RankTwoUpdate& update) {
  const MatrixView<double> v = update.correction;
  const auto [p00, p10] = Project(update, v.column(0));
  const auto [p01, p11] = Project(update, v.column(1));
  const double c[2][2] = {{1 - p00, -p01}, {-p10, 1 - p11}};
  const double d = c[0][0] * c[1][1] - c[0][1] * c[1][0];
  const double inverse[2][2] = {{c[1][1] / d, -c[0][1] / d}, {-c[1][0] / d, c[0][0] / d}};
  for (int i = 0; i < v.rows(); ++i) {
    const double v0 = v(i, 0);
    const double v1 = v(i, 1);
    v(i, 0) = v0 * inverse[0][0] + v1 * inverse[1][0];
    v(i, 1) = v0 * inverse[0][1] + v1 * inverse[1][1];
  }
}

void Append(NorvRankTwoState& state, Allocation record) {
  RankTwoUpdate** end = &state.firstUpdate;
  while (*end) end = &(*end)->next;
  *end = static_cast<RankTwoUpdate*>(record.detach());
}

}  // namespace
}  // namespace norv

using namespace norv;

NorvRankTwoState NorvRankTwoInitialNorvFactor(int n,
                                              const NorvOpaqueFactorization_Double* factorization) {
  return {n, factorization, nullptr};
}

void NorvRankTwoUpdateNorvFactor(NorvRankTwoState* state, int n, int j, int k, const int* indices,
                                 const double* values) {
  const NorvOpaqueFactorization_Double& base = *state->baseFactorization;
  const ErrorFrame errors = ErrorsOf(base.symbolicFactorization);
  if (!CheckComplete(base) || !CheckSizes(base.symbolicFactorization, n, j, k, errors)) return;

  Allocation record(RecordBytes(n, k));
  if (!record) return errors.report("Allocation of size %zd failed.\n", record.size());
  RankTwoUpdate& update =
      PlaceRecord(Carver(record), n, j, {indices, size_t(k)}, {values, size_t(k)});
  if (!ScatterModification(update, errors) || !SolveModified(*state, AsMatrix(update.correction)))
    return;
  DivideByCapacitance(update);
  Append(*state, std::move(record));
}

void NorvRankTwoUpdateNorvSolve(NorvRankTwoState* state, DenseMatrix_Double XB) {
  SolveModified(*state, XB);
}

void NorvRankTwoUpdateNorvCleanup(NorvRankTwoState* state) {
  while (state->firstUpdate) std::free(std::exchange(state->firstUpdate, state->firstUpdate->next));
}
