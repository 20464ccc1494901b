// LDL^H with threshold partial pivoting, after Duff and Reid. A 1 x 1 or 2 x 2 pivot is taken only
// if no entry of its columns of L will exceed 1 / pivotThreshold, in the rows below the diagonal
// block too. Columns for which there is no such pivot are left for the parent.
#include "platform/instruction_set.h"
#include "symmetric/ldlt/elimination.h"
#include "symmetric/ldlt/kernels.h"

namespace norv {
namespace {

// Here and below, std::max(largest, x) passes over an x that is NaN.
template <Element T>
Real<T> LargestMagnitude(std::span<const T> x) {
  Real<T> largest = 0;
  if constexpr (kIsComplex<T>) {
    for (const T entry : x) {
      const Real<T> bound = std::abs(entry.real()) + std::abs(entry.imag());
      if (bound > largest) largest = std::max(largest, std::abs(entry));  // The modulus is dear.
    }
  } else {
#pragma omp simd reduction(max : largest)
    for (size_t i = 0; i < x.size(); ++i)
      largest = std::abs(x[i]) > largest ? std::abs(x[i]) : largest;
  }
  return largest;
}

template <Element T>
class ThresholdPivoting {
 public:
  ThresholdPivoting(const PivotedBlock<T>& block, const NorvNumericFactorOptions& options,
                    std::span<int32_t> scratch)
      : block_(block),
        a_(block.values),
        updates_(block.values, scratch.empty() ? scratch : scratch.first(block.values.columns())),
        pivotThreshold_(options.pivotThreshold),
        zeroThreshold_(options.zeroThreshold) {}

  // Returns the number of columns eliminated.
  int factor(bool isRoot) {
    while (next() < a_.columns()) {
      if (scanCandidates()) continue;

      // The scan tries the first column by itself only where it outweighs a candidate.
      const Outcome outcome = try1x1(next());
      if (outcome == Outcome::kRefused || (outcome == Outcome::kDropped && !isRoot)) break;
    }
    updates_.reachAll();  // For the parent.
    return next();
  }

 private:
  enum class Outcome { kEliminated, kDropped, kRefused };

  int next() const { return updates_.eliminated(); }
  Real<T> diagonal(int i) const { return std::real(a_(i, i)); }

  // Pairs each later column c with an earlier one r, until the pair or its larger half is taken.
  bool scanCandidates() {
    updates_.reach(next());
    for (int c = next() + 1; c < a_.columns(); ++c) {
      updates_.reach(c);
      const int r = partnerOf(c);
      if (try2x2(r, c)) return true;
      const int larger = std::abs(diagonal(r)) > std::abs(diagonal(c)) ? r : c;
      if (try1x1(larger) != Outcome::kRefused) return true;
    }
    return false;
  }

  // The column of the first largest entry left of the diagonal in row c.
  int partnerOf(int c) const {
    int partner = next();
    Real<T> largest = std::abs(a_(c, partner));
    for (int j = partner + 1; j < c; ++j) {
      if (const Real<T> magnitude = std::abs(a_(c, j)); magnitude > largest) {
        largest = magnitude;
        partner = j;
      }
    }
    return partner;
  }

  // The largest off-diagonal magnitude in the active part of column i, without the one in row
  // `except`. Above the diagonal that column is stored as row i.
  //
  // A refused column comes up again in every scan. To make that cheap, the search may return early
  // with any magnitude that is not acceptable, since no larger one would be.
  Real<T> activeColumnMaxExcept(int i, int except, auto isAcceptable) const {
    constexpr int kStretch = 128;
    Real<T> largest = 0;
    const auto searchColumn = [&](int first, int last) {
      for (int t = first; t < last && isAcceptable(largest); t += kStretch) {
        const std::span<const T> stretch = a_.column(i).subspan(t, std::min(kStretch, last - t));
        largest = std::max(largest, LargestMagnitude(stretch));
      }
    };
    searchColumn(std::max(i, except) + 1, a_.rows());
    searchColumn(i + 1, except);
    if (!isAcceptable(largest)) return largest;
    for (int j = next(); j < i; ++j) {
      if (j != except) largest = std::max(largest, std::abs(a_(i, j)));
    }
    return largest;
  }

  bool isStable2x2(int r, int c) const {
    const Real<T> arr = diagonal(r);
    const Real<T> acc = diagonal(c);
    const Real<T> acr = std::abs(a_(c, r));
    const Real<T> largest = std::max({std::abs(acc), acr, std::abs(arr)});
    if (largest < zeroThreshold_) return false;

    // The determinant over the largest entry, which can neither overflow nor be trusted if more
    // than half of it has cancelled.
    const Real<T> s = 1 / largest;
    const Real<T> diagonalTerm = acc * (arr * s);
    const Real<T> crossTerm = (acr * s) * acr;
    const Real<T> det = std::abs(diagonalTerm - crossTerm);
    if (det == 0 || det < zeroThreshold_) return false;
    if (det < std::max(std::abs(diagonalTerm), crossTerm) / 2) return false;

    // |D^-1| [gr; gc] bounds the two columns of L.
    const Real<T> i11 = std::abs(acc * s) / det;
    const Real<T> i12 = (acr * s) / det;
    const Real<T> i22 = std::abs(arr * s) / det;
    const auto isBounded = [&, limit = 1 / pivotThreshold_](Real<T> gr, Real<T> gc) {
      return i11 * gr + i12 * gc <= limit && i12 * gr + i22 * gc <= limit;
    };
    const Real<T> gr = activeColumnMaxExcept(r, c, [&](Real<T> g) { return isBounded(g, 0); });
    const Real<T> gc = activeColumnMaxExcept(c, r, [&](Real<T> g) { return isBounded(gr, g); });
    return isBounded(gr, gc);
  }

  bool try2x2(int r, int c) {
    if (!isStable2x2(r, c)) return false;
    const int k = next();
    SwapSymmetricPivots(block_, k, r);
    SwapSymmetricPivots(block_, k + 1, c);
    StorePivot(block_.diagonalPairs, k, EliminateLDLTPivot2x2(a_, k));
    updates_.addPivot(2);
    return true;
  }

  Outcome try1x1(int p) {
    const Real<T> pivot = std::abs(diagonal(p));
    const auto isAcceptable = [&](Real<T> columnMax) {
      // With a threshold of 0, a zero would pass the last test.
      return columnMax < zeroThreshold_ || (pivot > 0 && pivot >= columnMax * pivotThreshold_);
    };
    const Real<T> columnMax = activeColumnMaxExcept(p, p, isAcceptable);
    if (!isAcceptable(columnMax)) return Outcome::kRefused;

    const bool negligible = columnMax < zeroThreshold_;
    const int k = next();
    SwapSymmetricPivots(block_, k, p);
    StorePivot(block_.diagonalPairs, k, negligible ? dropColumn(k) : EliminateLDLTPivot1x1(a_, k));
    updates_.addPivot(1);
    return negligible ? Outcome::kDropped : Outcome::kEliminated;
  }

  // Eliminates a column whose off-diagonal entries count as zero, and returns its pivot.
  Real<T> dropColumn(int k) {
    const Real<T> d = std::real(std::exchange(a_(k, k), T(1)));

    // The search has passed over any NaN. Multiplying keeps it, so that it shows in the solution.
    for (T& entry : a_.column(k).subspan(k + 1)) entry *= Real<T>(0);
    SaveRowOfU(a_, k);
    return std::abs(d) < zeroThreshold_ ? kZeroPivot<T> : d;
  }

  PivotedBlock<T> block_;
  MatrixView<T> a_;
  LeftLookingUpdates<T> updates_;
  double pivotThreshold_;
  double zeroThreshold_;
};

template <Element T>
int Factor(const PivotedBlock<T>& block, const NorvNumericFactorOptions& options,
           std::span<int32_t> scratch, bool isRoot) {
  return platform::WithWidestVectors(
      [&](auto) { return ThresholdPivoting<T>(block, options, scratch).factor(isRoot); });
}

}  // namespace

template <Element T>
int FactorLDLTThresholdNode(const PivotedBlock<T>& block, const NorvNumericFactorOptions& options,
                            std::span<int32_t> scratch) {
  return Factor(block, options, scratch, /*isRoot=*/false);
}

template <Element T>
int FactorLDLTThresholdRoot(const PivotedBlock<T>& block, const NorvNumericFactorOptions& options,
                            std::span<int32_t> scratch) {
  return Factor(block, options, scratch, /*isRoot=*/true);
}

#define NORV_INSTANTIATE(T, Suffix)                                                             \
  template int FactorLDLTThresholdNode(const PivotedBlock<T>&, const NorvNumericFactorOptions&, \
                                       std::span<int32_t>);                                     \
  template int FactorLDLTThresholdRoot(const PivotedBlock<T>&, const NorvNumericFactorOptions&, \
                                       std::span<int32_t>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
