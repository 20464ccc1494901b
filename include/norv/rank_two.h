// Changing one row and column of a factored symmetric matrix without factoring it again:
//
//   A' = A - e_j w^T - w e_j^T,     e_j the j-th unit vector, w sparse.
//
// Modifications stack, and are applied at each solve. Each keeps 2n doubles, and adds one pass over
// the solution to every later solve. They exist for double only.
#pragma once

#include <norv/factorization.h>
#include <norv/matrix.h>

#include <cstdint>

struct RankTwoUpdate;

/// A factorization and the modifications recorded on it. For one thread at a time.
struct NorvRankTwoState {
  int32_t dimension = 0;

  /// Neither owned nor retained: keep it alive and unchanged while the state is in use.
  const NorvOpaqueFactorization_Double* baseFactorization = nullptr;

  RankTwoUpdate* firstUpdate = nullptr;  ///< Owned by the state.
};

NORV_BEGIN_C_NAMES

/// A state without modifications, for a factorization of order n. Checks and allocates nothing.
NORV_API NorvRankTwoState
NorvRankTwoInitialNorvFactor(int n, const NorvOpaqueFactorization_Double* factorization);

/// Records a modification of the matrix as already modified, at the cost of one solve with two
/// right-hand sides. w holds values[t] in row indices[t] for t < k; both arrays are copied. An
/// entry in row j itself changes the diagonal by twice its value.
///
/// A failed factorization, an n that is not its order, an index that is out of range or repeated,
/// and a failed allocation are reported to the factorization's errorHandler, and nothing is
/// recorded. A modification that makes the matrix singular is not detected: later solutions are
/// then huge, infinite or NaN. One that makes it nearly singular can ruin all later
/// solutions, even after another has undone it.
NORV_API void NorvRankTwoUpdateNorvFactor(NorvRankTwoState* state, int n, int j, int k,
                                          const int* indices, const double* values);

/// Overwrites the right-hand sides in XB with the solutions for the modified matrix. Fails as the
/// in-place NorvSolve does, leaving XB as it was.
NORV_API void NorvRankTwoUpdateNorvSolve(NorvRankTwoState* state, DenseMatrix_Double XB);

/// Frees the modifications, after which the state stands for the base factorization again.
NORV_API void NorvRankTwoUpdateNorvCleanup(NorvRankTwoState* state);

NORV_END_C_NAMES
