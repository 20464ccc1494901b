// Plays a factorization through on the record alone, delaying pivots at random, and follows every
// entry of the matrix and of each contribution block to the front that receives it.

#include "support/callbacks.h"
#include "symbolic/lu/patterns.h"
#include "symbolic/lu/record.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace norv::test {
namespace {

using enum LUContributionKind;
using Entry = std::pair<int, int>;

// The rows of a front, or its columns.
struct Side {
  Indices candidates;  // Once the front is factored, the delayed ones.
  // Kept in the record's order, since the start and extent of an update count along this list.
  Indices structural;
  std::map<int, int> extra;  // Pivots delayed elsewhere, each with the front that will inherit it.
  // Extra pivots that an earlier slice has carried away. restFrom leaves them out, so that none is
  // sent twice.
  std::set<int> extraTaken;

  Indices all() const {
    Indices result = candidates;
    result.insert(result.end(), structural.begin(), structural.end());
    for (const auto& [index, heir] : extra) result.push_back(index);
    return result;
  }

  bool holds(int index) const { return std::ranges::count(all(), index) > 0; }

  // What crosses a slice of the other side.
  Indices restFrom(int offset) const {
    Indices result = candidates;
    result.insert(result.end(), structural.begin() + offset, structural.end());
    for (const auto& [index, heir] : extra) {
      if (!extraTaken.contains(index)) result.push_back(index);
    }
    return result;
  }

  // Takes extent structural indices from offset on, and those extra pivots that the target holds
  // and no slice took before. With structural {7, 8, 9}, offset 1 and extent 2 give {8, 9}.
  // Delayed candidates stay behind; they travel through restFrom.
  Indices takeSlice(int offset, int extent, const Side& target) {
    Indices result(structural.begin() + offset, structural.begin() + offset + extent);
    for (const auto& [index, heir] : extra) {
      if (target.holds(index) && extraTaken.insert(index).second) result.push_back(index);
    }
    return result;
  }
};

struct Front {
  Side rows;
  Side columns;
  // Entries of the contribution block that no update has carried off yet: eliminate fills it,
  // deliver takes from it, and run wants it empty at the end.
  std::set<Entry> undelivered;
};

// Walks through the fronts in order and tracks index lists only, no values. For each front, shape
// must come before deliver, which looks up rows and columns in the target, and eliminate must come
// last, because it removes candidates that updates still address. The record and the random source
// are held by reference and must outlive the object.
class Rehearsal {
 public:
  Rehearsal(const LUSymbolicRecord& record, double delayChance, Random& random)
      : record_(record),
        delayChance_(delayChance),
        random_(random),
        fronts_(record.supernodeCount) {
    for (int p = record.middleBegin(); p < record.middleEnd(); ++p) liveRows_.insert(p);
    liveColumns_ = liveRows_;
  }

  void run() {
    // A failed ASSERT only leaves the helper it stands in, so the loop has to look for failures
    // itself.
    for (int t = 0; t < record_.supernodeCount && !testing::Test::HasFailure(); ++t) {
      shape(t);
      for (int64_t e = record_.updatesOf(t).begin; e < record_.updatesOf(t).end; ++e)
        deliver(record_.update(e), fronts_[t]);
      eliminate(t);
    }
    for (const Front& front : fronts_) ASSERT_TRUE(front.undelivered.empty());
    EXPECT_TRUE(liveRows_.empty() && liveColumns_.empty());
  }

 private:
  void shape(int t) {
    Front& front = fronts_[t];
    for (int p = record_.supernodeStart[t]; p < record_.supernodeStart[t + 1]; ++p)
      front.rows.candidates.push_back(p);
    front.columns.candidates = front.rows.candidates;
    front.rows.structural.assign(record_.lowerRows(t).begin(), record_.lowerRows(t).end());
    front.columns.structural.assign(record_.upperColumns(t).begin(), record_.upperColumns(t).end());

    for (int64_t e = record_.updatesOf(t).begin; e < record_.updatesOf(t).end; ++e) {
      const LUUpdate update = record_.update(e);
      ASSERT_LT(update.source, t);
      const Front& source = fronts_[update.source];
      // A row slice spans the remaining columns of its source, so the target must take in the
      // delayed columns. A column slice does the same for rows, and a whole block for both.
      if (update.kind != kColumnSlice) passOnDelayed(source.columns, update, t, front.columns);
      if (update.kind != kRowSlice) passOnDelayed(source.rows, update, t, front.rows);
    }
    ExpectDistinctAndLive(front.rows, liveRows_);
    ExpectDistinctAndLive(front.columns, liveColumns_);
  }

  // A delayed pivot becomes a candidate in the front that consumes the source's whole block, and
  // an extra in a front that receives a slice. If front 2 delays a pivot whose heir is 5, front 3
  // may hold it as an extra and hand it on to 4.
  void passOnDelayed(const Side& source, const LUUpdate& update, int t, Side& target) const {
    for (const int index : source.candidates) {
      const int heir = record_.wholeBlockConsumer(update.source);
      EXPECT_EQ(update.kind == kWholeBlock, heir == t);
      if (heir == t) {
        target.candidates.push_back(index);
      } else {
        target.extra.insert({index, heir});
      }
    }
    for (const auto& [index, heir] : source.extra) {
      // The heir gets the pivot as a candidate from the front that delayed it, so handing it the
      // extra too would list it twice. Beyond the heir, the heir's own updates account for the
      // pivot.
      if (heir > t) target.extra.insert({index, heir});
    }
  }

  // live is a copy from which each index is erased, so an index listed twice or eliminated earlier
  // is no longer found.
  static void ExpectDistinctAndLive(const Side& side, std::set<int> live) {
    for (const int index : side.all()) EXPECT_TRUE(live.erase(index)) << index;
  }

  void deliver(const LUUpdate& update, const Front& target) {
    Front& source = fronts_[update.source];
    const Indices rows = update.kind == kRowSlice
                             ? source.rows.takeSlice(update.rowStart, update.extent, target.rows)
                             : source.rows.restFrom(update.rowStart);
    const Indices columns =
        update.kind == kColumnSlice
            ? source.columns.takeSlice(update.columnStart, update.extent, target.columns)
            : source.columns.restFrom(update.columnStart);
    if (rows.empty() || columns.empty()) return;

    for (const int row : rows) ASSERT_TRUE(target.rows.holds(row));
    for (const int column : columns) ASSERT_TRUE(target.columns.holds(column));
    for (const int row : rows) {
      // erase returns 0 for an entry that was delivered before or was never in the block.
      for (const int column : columns) ASSERT_TRUE(source.undelivered.erase({row, column}));
    }
  }

  void eliminate(int t) {
    Front& front = fronts_[t];
    // Without a front that takes the whole block, a delayed pivot would have no heir, so such a
    // front must eliminate all its candidates.
    const bool canDelay =
        delayChance_ > 0 && record_.wholeBlockConsumer(t) < record_.supernodeCount;
    // Each round eliminates one row with one column or skips both, which keeps the two lists
    // equally long. Of 4 candidates, 1 skip leaves 1 delayed row and 1 delayed column, perhaps at
    // different positions.
    for (size_t k = front.rows.candidates.size(); k > 0; --k) {
      if (canDelay && random_.chance(delayChance_)) continue;
      eliminateOneOf(front.rows.candidates, liveRows_);
      eliminateOneOf(front.columns.candidates, liveColumns_);
    }
    for (const int row : front.rows.all()) {
      for (const int column : front.columns.all()) front.undelivered.insert({row, column});
    }
  }

  void eliminateOneOf(Indices& candidates, std::set<int>& live) {
    const auto chosen = candidates.begin() + random_.integer(0, int(candidates.size()) - 1);
    // The value has to be read before the erase below, which invalidates the iterator.
    live.erase(*chosen);
    candidates.erase(chosen);
  }

  const LUSymbolicRecord& record_;
  const double delayChance_;
  Random& random_;
  std::vector<Front> fronts_;
  std::set<int> liveRows_;
  std::set<int> liveColumns_;
};

// The entries of the square part, as (row position, column position).
std::set<Entry> ActiveEntries(const NorvMatrixStructure& a, const LUSymbolicRecord& record) {
  std::set<Entry> entries;
  for (int c = 0; c < record.blockDimension; ++c) {
    const int j = record.columnOrder[c];
    EXPECT_EQ(record.columnPosition[j], c);
    EXPECT_EQ(record.rowPosition[record.rowOrder[c]], c);
    for (int64_t e = a.columnPointers[j]; e < a.columnPointers[j + 1]; ++e) {
      const int i = a.rowIndexArray[e];
      if (i >= 0 && i < a.rowCount && record.rowPosition[i] < record.blockDimension)
        entries.insert({record.rowPosition[i], c});
    }
    EXPECT_TRUE(entries.contains({c, c}));
  }
  return entries;
}

// Each entry belongs to the coupling part or to one front.
void ExpectEntriesPlacedOnce(const NorvMatrixStructure& a, const LUSymbolicRecord& record) {
  std::set<Entry> left = ActiveEntries(a, record);
  for (int c = 0; c < record.blockDimension; ++c) {
    for (const int row : record.couplingRows(c)) {
      EXPECT_GE(record.rowPosition[row], c);
      EXPECT_TRUE(left.erase({record.rowPosition[row], c}));
    }
    // A column outside the middle has no front, so its pivot must head its coupling rows.
    if (c >= record.middleBegin() && c < record.middleEnd()) continue;
    EXPECT_EQ(record.couplingRows(c)[0], record.rowOrder[c]);
  }

  for (int s = 0; s < record.supernodeCount; ++s) {
    const int end = record.supernodeStart[s + 1];
    // The first block start beyond the last pivot, which is the end of its block. With starts 0,
    // 4, 9 and end = 4, searching for 3 gives 4, while searching for 4 would give 9.
    const int blockEnd = *std::ranges::upper_bound(record.diagonalBlockStart, end - 1);
    for (const int r : record.lowerRows(s)) EXPECT_LT(r, blockEnd);
    for (int p = record.supernodeStart[s]; p < end; ++p) {
      // The result of erase is not checked, since a front also covers positions where the matrix
      // has no entry.
      for (int r = record.supernodeStart[s]; r < end; ++r) left.erase({r, p});
      for (const int r : record.lowerRows(s)) left.erase({r, p});
      for (int64_t k = record.rowPatternOf(p).begin; k < record.rowPatternOf(p).end; ++k) {
        const int c = record.rowPatternColumn[k];
        const int64_t e = record.rowPatternSource[k];
        const int j = record.columnOrder[c];
        EXPECT_TRUE(a.rowIndexArray[e] == record.rowOrder[p] && a.columnPointers[j] <= e &&
                    e < a.columnPointers[j + 1]);
        EXPECT_EQ(std::ranges::count(record.upperColumns(s), c), 1);
        left.erase({p, c});
      }
    }
  }
  EXPECT_TRUE(left.empty());
}

// The blocks that the analysis finds are irreducible: only the last front of each has no heir.
void ExpectOneRootPerBlock(const LUSymbolicRecord& record) {
  for (int s = 0; s < record.supernodeCount; ++s) {
    EXPECT_EQ(record.wholeBlockConsumer(s) == record.supernodeCount,
              std::ranges::binary_search(record.diagonalBlockStart, record.supernodeStart[s + 1]));
  }
}

// Otherwise a front without an heir has no rows beside which its pivots could be too small, unless
// its pivots are scalars that neither take nor send an update.
void ExpectNoDeadEnds(const LUSymbolicRecord& record, int blockSize) {
  for (int s = 0; s < record.supernodeCount; ++s) {
    if (record.wholeBlockConsumer(s) < record.supernodeCount || record.lowerRows(s).empty())
      continue;
    EXPECT_TRUE(blockSize == 1 && record.upperColumns(s).empty());
    for (int64_t e = record.updatesOf(s).begin; e < record.updatesOf(s).end; ++e)
      EXPECT_EQ(record.update(e).kind, kRowSlice);
  }
}

// A random pattern with its rows shuffled or not, some rows outside the matrix, and further rows
// and columns that are to be ignored.
struct RandomProblem {
  RandomProblem(int n, bool ignores, Random& random)
      : rowCount(n + (ignores ? random.integer(0, 2 * n) : 0)),
        columns(RandomUnsymmetricColumns(n, random)) {
    columns.resize(n + (ignores ? random.integer(0, 3) : 0), {0, n - 1});
    ordering.resize(rowCount + columns.size());
    std::iota(ordering.begin(), ordering.begin() + rowCount, 0);
    std::iota(ordering.begin() + rowCount, ordering.end(), 0);

    // A copy in either case, so writing the inverse below does not disturb it. With newRow = {2,
    // 0, 1}, ordering begins {1, 2, 0}, which puts the row now numbered 2 first again.
    const auto newRow = random.chance(0.5) ? random.permutation(rowCount) : ordering;
    for (int i = 0; i < rowCount; ++i) ordering[newRow[i]] = i;
    for (auto& column : columns) {
      // Renumbering comes before -1 or rowCount is added, as neither is an index into newRow.
      for (int32_t& row : column) row = newRow[row];
      if (random.chance(0.05)) column.push_back(random.chance(0.5) ? -1 : rowCount);
      // Gives every column an entry in an ignored row, which the analysis has to leave out.
      if (rowCount > n) column.push_back(newRow[random.integer(n, rowCount - 1)]);
    }
    for (int i = n; i < rowCount; ++i) ignored.push_back(newRow[i]);
    for (int j = n; j < std::ssize(columns); ++j) ignored.push_back(rowCount + j);
    ignored.push_back(-1);
  }

  int rowCount;
  ColumnLists columns;
  std::vector<int32_t> ordering;  // Undoes the shuffle.
  std::vector<int32_t> ignored;
};

TEST(LUDelivery, EveryEntryAndDelayedPivotReachesOneFrontThatHoldsIt) {
  for (int seed = 0; seed < 600 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    // Large blocks discourage merging, and so leave the most intricate graphs.
    const int blockSize = std::array{1, 1, 3, 40}[random.integer(0, 3)];
    // The LU analysis refuses ignored rows and columns for larger blocks.
    const bool ignores = blockSize == 1 && random.chance(0.3);
    RandomProblem problem(random.integer(1, 70), ignores, random);
    CompressedPattern pattern(problem.columns, problem.rowCount);
    const NorvMatrixStructure structure = pattern.structure({}, blockSize);

    const Watch watch;
    NorvSymbolicFactorOptions options = watch.options();
    options.orderMethod = std::array{NorvOrderMethodUser, NorvOrderMethodAMD,
                                     NorvOrderMethodMETIS}[random.integer(0, 2)];
    // Input for NorvOrderMethodUser, where it brings the full diagonal back; with the other
    // methods the computed ordering is written here.
    options.ordering = problem.ordering.data();
    if (ignores) options.ignoreRowsAndColumns = problem.ignored.data();
    if (random.chance(0.3)) options.flags = NorvFlagNoAmalgamation;
    const bool delays = random.chance(0.75);

    const auto symbolic =
        NorvFactor(delays ? NorvFactorizationLUThresholdPivoting : NorvFactorizationLUNoPivoting,
                   structure, options);
    ASSERT_EQ(symbolic.statusCode, NorvStatusSuccess) << watch.takeMessage();
    const auto& record = RecordOf<LUSymbolicRecord>(symbolic);
    ExpectEntriesPlacedOnce(structure, record);
    // A user's ordering may keep a reducible block whole, so one root per block is expected only
    // of computed orderings.
    if (delays && options.orderMethod != NorvOrderMethodUser) ExpectOneRootPerBlock(record);
    if (delays) ExpectNoDeadEnds(record, blockSize);
    Rehearsal(record, delays ? random.real(0.05, 0.9) : 0, random).run();
    NorvCleanup(symbolic);
  }
}

}  // namespace
}  // namespace norv::test
