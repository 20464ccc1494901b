/*
 * Fills both directions of a permutation for a symmetric pattern, from the caller's positions or
 * by running minimum degree or METIS. Computed orderings fall through to one shared copy into
 * options.ordering, while the user route returns before it because its input came from there. The
 * QR column ordering calls the same entry point with the pattern of F^T F, and uses the two public
 * helpers directly.
 */
#include "symbolic/ordering/dispatcher.h"

#include "core/error_frame.h"
#include "core/sparse_matrix.h"
#include "symbolic/ordering/nested_dissection.h"

#include <norv/unchecked/ordering.h>

#include <algorithm>
#include <numeric>
#include "core/reported_allocation.h"

namespace norv {
namespace {

bool OrderByMinimumDegree(Weights weights, Permutation ordering,
                          const NorvSymbolicFactorOptions& options,
                          const NorvMatrixStructure& pattern) {
  const ErrorFrame errors(options.errorHandler);
  const int n = pattern.columnCount;
  uint64_t bytes = 0;
  if (_NorvAMDWorkspaceSizeWithOverflowCheck(n, EntryCount(pattern), weights.total(n), &bytes)) {
    return errors.refuse("AMD workspace size calculation overflowed.\n");
  }
  const Allocation workspace = AllocateOrReport(options, bytes);
  if (!workspace) return false;

  // AMD is handed only the order to fill, so the positions have to be derived from it before the
  // caller copies them out.
  _NorvAMD(weights.data(), nullptr, ordering.order.data(), workspace.data(), pattern);
  Invert(ordering.order, ordering.position);
  return true;
}

}  // namespace

bool OrderForFactorization(NorvFactorizationType type, Weights weights, Permutation ordering,
                           const NorvSymbolicFactorOptions& options,
                           const NorvMatrixStructure& pattern) {
  switch (options.orderMethod) {
    case NorvOrderMethodUser:
      TakeUserOrdering(options.ordering, ordering);
      return true;

    case NorvOrderMethodDefault:
    case NorvOrderMethodAMD:
      if (!OrderByMinimumDegree(weights, ordering, options, pattern)) return false;
      break;

    case NorvOrderMethodMETIS:
      if (!OrderByNestedDissection(weights, ordering, options, pattern)) return false;
      break;

    default:
      return RefuseOrderMethod(type, options);
  }
  // Positions go out, not the order, so the array can come back later under NorvOrderMethodUser.
  // An order of {2, 0, 1} is written as {1, 2, 0}.
  if (options.ordering) std::ranges::copy(ordering.position, options.ordering);
  return true;
}

void TakeUserOrdering(const int32_t* positions, Permutation ordering) {
  if (positions) {
    std::copy_n(positions, ordering.size(), ordering.position.begin());
  } else {
    std::iota(ordering.position.begin(), ordering.position.end(), 0);
  }
  // Here the positions are the source and the order is derived. Each position serves as an index,
  // so a repeated one would leave an entry of the order unwritten.
  Invert(ordering.position, ordering.order);
}

bool RefuseOrderMethod(NorvFactorizationType type, const NorvSymbolicFactorOptions& options) {
  return ErrorFrame(options.errorHandler)
      .refuse(
          "The specified options.orderMethod (%d) is not supported for thisfactorization type "
          "(%d).\n",
          options.orderMethod, type);
}

}  // namespace norv
