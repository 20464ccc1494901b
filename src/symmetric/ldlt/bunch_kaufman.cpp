// LDL^H with the pivoting of Bunch and Kaufman, confined to the diagonal block. Nothing is delayed:
// a column that is zero within that block goes to its end, the tail, and there gets a small static
// pivot.
//
// The search may ask for any column, so all active columns lag behind by the same few pivots, and
// the one or two under examination are brought up to date as copies.
#include "platform/instruction_set.h"
#include "symmetric/ldlt/elimination.h"
#include "symmetric/ldlt/kernels.h"

namespace norv {
namespace {

// (1 + sqrt(17)) / 8 balances the growth of one 2 x 2 pivot against that of two 1 x 1 pivots.
template <Element T>
constexpr Real<T> kAlpha = Real<T>(0.6403882032022076);

// The square root of the machine epsilon.
template <Element T>
constexpr Real<T> kStaticPivot = Real<T>(kIsDoublePrecision<T> ? 0x1p-26 : 3.4526698e-04);

constexpr int kMaxPendingPivots = 32;
constexpr int kUpdateColumns = 64;

template <Element T>
class BunchKaufman {
 public:
  BunchKaufman(const PivotedBlock<T>& block, double zeroThreshold, std::span<T> scratch)
      : block_(block),
        a_(block.values),
        zeroThreshold_(zeroThreshold),
        first_(scratch.first(a_.rows())),
        second_(scratch.subspan(a_.rows(), a_.rows())),
        tail_(a_.columns()) {}

  void factor() {
    while (k_ < a_.columns()) {
      if (k_ - applied_ >= kMaxPendingPivots) applyPendingPivots();
      load(k_, first_);
      if (k_ < tail_) {
        choosePivot();
      } else {
        first_[k_] = kStaticPivot<T>;
        eliminate1x1(first_);
      }
    }
  }

 private:
  struct Largest {
    Real<T> magnitude = -1;
    int row = -1;
  };

  void choosePivot() {
    const Real<T> akk = std::abs(std::real(first_[k_]));
    const auto [columnMax, row] = largestOffDiagonal(first_, k_);
    const bool negligible = row >= 0 && columnMax < zeroThreshold_ && akk < zeroThreshold_;
    const bool noPivot = akk == 0 && (columnMax <= 0 || k_ == tail_ - 1);
    if (negligible || noPivot) return swap(k_, --tail_);
    if (row < 0 || akk >= columnMax * kAlpha<T>) return eliminate1x1(first_);

    load(row, second_);
    second_[k_] = Conj(first_[row]);  // One entry, which must not be rounded in two ways.
    const Real<T> rowMax = largestOffDiagonal(second_, row).magnitude;
    // akk rowMax >= alpha columnMax^2, without the square, which could overflow or vanish.
    if (akk * (rowMax / columnMax) >= columnMax * kAlpha<T>) return eliminate1x1(first_);

    const int r = outOfTail(row);
    if (std::abs(std::real(second_[r])) >= rowMax * kAlpha<T>) {
      swap(k_, r);
      eliminate1x1(second_);
    } else {
      swap(k_ + 1, r);
      eliminate2x2();
    }
  }

  // The first of the largest entries of column j within the diagonal block, NaNs aside.
  Largest largestOffDiagonal(std::span<const T> column, int j) const {
    Largest largest;
    for (int i = k_; i < a_.columns(); ++i) {
      const Real<T> magnitude = std::abs(column[i]);
      if (i != j && magnitude > largest.magnitude) largest = {magnitude, i};
    }
    return largest;
  }

  // Updates can make a tail column large enough to be wanted as a pivot, and then it is an ordinary
  // column again. Returns its new position.
  int outOfTail(int j) {
    if (j < tail_) return j;
    swap(tail_, j);
    return tail_++;
  }

  // Fills rows k_ onwards of `column` with the present values of column j.
  void load(int j, std::span<T> column) const {
    for (int i = k_; i < j; ++i) column[i] = Conj(a_(j, i));
    std::ranges::copy(a_.column(j).subspan(j), column.begin() + j);
    if (applied_ == k_) return;
    const MatrixView<T> l = a_.block(k_, applied_, a_.rows() - k_, k_ - applied_);
    dense::RegisterProduct(CblasNoTrans, CblasNoTrans, -1, l, pendingU().columnBlock(j, 1), 1,
                           MatrixView<T>(column.subspan(k_), l.rows(), 1));
  }

  void store(std::span<const T> column, int j) const {
    std::ranges::copy(column.subspan(j), a_.column(j).begin() + j);
  }

  MatrixView<T> pendingU() const { return a_.rowBlock(applied_, k_ - applied_); }

  void swap(int p, int q) {
    if (p == q) return;
    SwapSymmetricPivots(block_, p, q);
    std::ranges::swap_ranges(pendingU().column(p), pendingU().column(q));
    std::swap(first_[p], first_[q]);
    std::swap(second_[p], second_[q]);
  }

  void eliminate1x1(std::span<const T> column) {
    store(column, k_);
    StorePivot(block_.diagonalPairs, k_, EliminateLDLTPivot1x1(a_, k_));
    k_ += 1;
  }

  void eliminate2x2() {
    store(first_, k_);
    store(second_, k_ + 1);
    StorePivot(block_.diagonalPairs, k_, EliminateLDLTPivot2x2(a_, k_));
    k_ += 2;
  }

  void applyPendingPivots() {
    for (int j = k_; j < a_.columns(); j += kUpdateColumns)
      ApplyPivots(a_, {applied_, k_}, {j, std::min(j + kUpdateColumns, a_.columns())});
    applied_ = k_;
  }

  PivotedBlock<T> block_;
  MatrixView<T> a_;
  double zeroThreshold_;
  std::span<T> first_;   // Column k_, up to date.
  std::span<T> second_;  // The column of its largest entry, likewise.
  int k_ = 0;            // The next column to eliminate.
  int applied_ = 0;      // The pivots that the active columns have received.
  int tail_;             // The first column of the tail.
};

}  // namespace

template <Element T>
int FactorLDLTBunchKaufmanNode(const PivotedBlock<T>& block,
                               const NorvNumericFactorOptions& options, std::span<T> scratch) {
  platform::WithWidestVectors(
      [&](auto) { BunchKaufman<T>(block, options.zeroThreshold, scratch).factor(); });
  return block.values.columns();
}

#define NORV_INSTANTIATE(T, Suffix)                                                                \
  template int FactorLDLTBunchKaufmanNode(const PivotedBlock<T>&, const NorvNumericFactorOptions&, \
                                          std::span<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
