// A random unsymmetric matrix whose entries change a few at a time, with options to factor it by.
#pragma once

#include "lu/problems.h"

#include <map>

namespace norv::test {

// One strong entry dominates each column. Some pairs of columns can exchange their strong rows, as
// far apart as the type of factorization can bear; that is what delays pivots and ends their delay.
template <typename T>
class ChangingMatrix {
 public:
  ChangingMatrix(NorvFactorizationType type, bool transposed, const Watch& watch, Random& random)
      : symbolicOptions(watch.options()),
        random_(random),
        delays_(type == NorvFactorizationLUThresholdPivoting),
        side_(random.chance(0.6) ? 1 : random.integer(2, 3)),
        n_(side_ * random.integer(1, random.chance(0.1) ? 300 : 100)) {
    const int spans[] = {1, side_, random.chance(0.5) ? n_ : random.integer(2, 6)};
    fill(spans[type - NorvFactorizationLUNoPivoting]);
    chooseOptions(transposed);
  }

  // Changes some entries, and returns their (row, column) pairs.
  std::vector<int> change() {
    pairs_.clear();
    for (int k = random_.integer(1, random_.chance(0.2) ? 20 : 2); k > 0; --k) {
      const int j = random_.integer(0, n_ - 1);
      const int i =
          std::next(columns_[j].begin(), random_.integer(0, int(columns_[j].size()) - 1))->first;
      if (random_.chance(0.3)) {
        exchangeStrongRows(j, partner_[j]);
      } else if (i == strongRow_[j]) {
        set(i, j, strong(j));
      } else {
        set(i, j, delays_ && random_.chance(0.2) ? 20. * strong(j) : weak());
      }
    }
    if (border_) pairs_.insert(pairs_.end(), {0, n_, n_, 0, n_ + 1, 1});
    return pairs_;
  }

  // With its ignored rows and columns, repeats and stray rows, always in the same arrangement.
  Sparse<T> stored() const {
    Triplets whole = meaning();
    if (border_)
      whole.entries.insert(whole.entries.end(), {{0, n_, 3}, {n_, 0, 3}, {n_ + 1, 1, 3}});
    Sparse<T> a(whole, {}, side_);
    Random arrangement(1);
    a.shuffleColumns(arrangement);
    for (int j = 0; j < a.columnCount; ++j) {
      if (!messy_ || a.pointers[j] == a.pointers[j + 1]) continue;
      const int k = arrangement.integer(int(a.pointers[j]), int(a.pointers[j + 1]) - 1);
      const auto first = a.values.begin() + k * side_ * side_;
      const std::vector<T> block(first, first + side_ * side_);
      std::fill_n(first, block.size(), T(9));
      a.appendBlock(a.rows[k], j, block);
      a.appendBlock(j % 2 ? -1 : a.rowCount, j, block);
    }
    return a;
  }

  // The backward error of a solve, in units of the precision. `view` is what `lu` stands for.
  double errorOf(const Factored<T>& lu, View view) const {
    const Triplets a = Viewed(meaning(), view);
    const Dense b = a * RandomDense<T>(a.columns, 1, random_);
    return BackwardError(a, lu.solve(b, a.columns), b) / kEpsilon<T>;
  }

  NorvSymbolicFactorOptions symbolicOptions;
  NorvNumericFactorOptions numericOptions = DefaultNumericFactorOptions<T>;

 private:
  void fill(int span) {
    columns_.resize(n_);
    for (const auto& entry : RandomPattern(n_, random_).entries)
      columns_[entry.column][entry.row] = weak();
    partner_.resize(n_);
    std::iota(partner_.begin(), partner_.end(), 0);
    strongRow_ = random_.chance(0.5) ? partner_ : ShuffledRuns(n_, span, random_);
    const std::vector<int32_t> order = ShuffledRuns(n_, span, random_);
    const double share = random_.real(0, 1);
    for (int k = 0; k + 1 < n_; k += 2) {
      if (k / span == (k + 1) / span && random_.chance(share))
        std::swap(partner_[order[k]], partner_[order[k + 1]]);
    }
    for (int j = 0; j < n_; ++j) {
      columns_[j][j] = weak();
      columns_[j][strongRow_[partner_[j]]] = weak();
      columns_[j][strongRow_[j]] = strong(j);
    }
  }

  void chooseOptions(bool transposed) {
    const int blocks = n_ / side_;
    messy_ = random_.chance(0.2);
    symbolicOptions.orderMethod = NorvOrderMethod(random_.integer(0, NorvOrderMethodMETIS));
    symbolicOptions.flags = random_.chance(0.5) ? NorvFlag{NorvFlagNoAmalgamation} : 0;
    if (symbolicOptions.orderMethod == NorvOrderMethodUser) {
      const auto positions = ShuffledRuns(blocks, random_.integer(1, blocks), random_);
      for (int copy = 0; copy < 2; ++copy)
        ordering_.insert(ordering_.end(), positions.begin(), positions.end());
      symbolicOptions.ordering = ordering_.data();
    } else if (side_ == 1 && random_.chance(0.3)) {
      border_ = 1;
      ignored_ = {0, n_ + 1, transposed ? 2 * n_ + 2 : n_ + 2, -1};
      symbolicOptions.ignoreRowsAndColumns = ignored_.data();
    }

    const double thresholds[] = {0.3, 0.5, 1};
    numericOptions.pivotThreshold = thresholds[random_.integer(0, 2)];
    numericOptions.scalingMode = NorvScalingMode(random_.integer(0, NorvScalingModeEquilibrate));
    for (int i = 0; i < 2 * n_ + 3 * border_; ++i)
      scaleFactors_.push_back(NorvReal<T>(random_.real(0.5, 2)));
    numericOptions.scaleFactors = scaleFactors_.data();
  }

  Number weak() { return Number(random_.element<T>()) * (random_.chance(0.3) ? 1e-6 : 1); }
  Number strong(int j) {
    return random_.real(1.5, 3) * double(columns_[j].size()) * (random_.chance(0.5) ? 1 : -1);
  }

  void set(int i, int j, Number value) {
    columns_[j].at(i) = value;
    pairs_.insert(pairs_.end(), {border_ + i, border_ + j});
  }

  void exchangeStrongRows(int first, int second) {
    for (const int j : {first, second}) set(strongRow_[j], j, weak());
    std::swap(strongRow_[first], strongRow_[second]);
    for (const int j : {first, second}) set(strongRow_[j], j, strong(j));
  }

  // The ignored rows and columns are empty here.
  Triplets meaning() const {
    Triplets a = {n_ + 2 * border_, n_ + border_};
    for (int j = 0; j < n_; ++j) {
      for (const auto& [i, value] : columns_[j]) a.add(border_ + i, border_ + j, Narrow<T>(value));
    }
    return a;
  }

  Random& random_;
  bool delays_;
  int side_;
  int n_;
  int border_ = 0;  // 1 if an ignored row and column come first, and another ignored row last.
  bool messy_ = false;
  std::vector<std::map<int, Number>> columns_;
  std::vector<int32_t> strongRow_;
  std::vector<int32_t> partner_;
  std::vector<int> pairs_;
  std::vector<int32_t> ordering_;
  std::vector<int32_t> ignored_;
  std::vector<NorvReal<T>> scaleFactors_;
};

}  // namespace norv::test
