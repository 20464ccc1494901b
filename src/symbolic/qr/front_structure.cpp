#include "symbolic/qr/front_structure.h"

#include "core/sparse_matrix.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace norv {
namespace {

class FrontLister {
 public:
  FrontLister(const FactoredPattern& pattern, QRSymbolicRecord& record, Carver work)
      : pattern_(pattern),
        record_(record),
        order_(record.columnOrder, pattern.columns.scalars()),
        position_(work.take<int32_t>(order_.size())),
        listedBy_(work.takeFilled<int32_t>(order_.size(), kNoNode)),
        place_(work.take<int32_t>(order_.size())),
        rowsByStart_(work.take<int32_t>(pattern.rows.blocks())),
        rowsBefore_(work.take<int32_t>(CheckedSize(record.factoredColumnCount) + 1)) {
    Invert(order_, position_);
    for (const int ignored : order_.subspan(record.factoredColumnCount))
      listedBy_[ignored] = std::numeric_limits<int32_t>::max();
    sortRowsByStart();
  }

  void list(int f) {
    listColumns(f);
    listRows(f);
  }

 private:
  // The position of the first column of a block row; beyond all fronts if it takes no part.
  int startOf(int row) const {
    int start = record_.factoredColumnCount;
    if (Weights(pattern_.rows.weights)[row] == 0) return start;
    forEachColumn(RowsOf(pattern_.rows.lists, row),
                  [&](int column) { start = std::min(start, position_[column]); });
    return start;
  }

  void sortRowsByStart() {
    std::ranges::fill(rowsBefore_, 0);
    for (int row = 0; row < pattern_.rows.blocks(); ++row) ++rowsBefore_[startOf(row)];
    std::partial_sum(rowsBefore_.begin(), rowsBefore_.end(), rowsBefore_.begin());
    for (int row = pattern_.rows.blocks() - 1; row >= 0; --row)
      rowsByStart_[--rowsBefore_[startOf(row)]] = row;
  }

  void forEachColumn(std::span<const int32_t> blocks, auto visit) const {
    SpecialiseForOne(pattern_.blockSize(), [&](auto b) {
      for (const int block : blocks) {
        for (int j = 0; j < b; ++j) visit(block * b + j);
      }
    });
  }

  void listColumns(int f) {
    int32_t* const begin = record_.frontColumn + record_.frontColumnStart[f];
    int32_t* end = begin;
    const auto add = [&](int column) {
      if (listedBy_[column] >= f) return;
      listedBy_[column] = f;
      *end++ = position_[column];
    };
    const int firstPivot = record_.frontPivotStart[f];
    const int pivotsEnd = record_.frontPivotStart[f + 1];
    for (int k = firstPivot; k < pivotsEnd; ++k) add(order_[k]);
    int32_t* const passed = end;
    for (const int child : QRFront(record_, f).children())
      std::ranges::for_each(QRFront(record_, child).passedColumns(), add);
    for (int r = rowsBefore_[firstPivot]; r < rowsBefore_[pivotsEnd]; ++r)
      forEachColumn(RowsInTurn(pattern_.rows.lists, rowsByStart_, r), add);

    std::sort(passed, end);
    for (int k = 0; k < end - begin; ++k) {
      begin[k] = order_[begin[k]];
      place_[begin[k]] = k;
    }
    record_.frontColumnStart[f + 1] = end - record_.frontColumn;
  }

  // Calls visit(source, first column in the front) for each row.
  void forEachRow(int f, auto visit) const {
    const QRFront front(record_, f);
    const int b = pattern_.blockSize();
    const auto ownRows = rowsBefore_.subspan(record_.frontPivotStart[f], front.pivots() + 1);
    for (int k = 0; k < front.pivots(); ++k) {
      for (int r = ownRows[k]; r < ownRows[k + 1]; ++r) {
        for (int row = rowsByStart_[r] * b; row < (rowsByStart_[r] + 1) * b; ++row) {
          if (!pattern_.rows.isIgnored(row)) visit(RowSource{RowSource::kMatrix, row}, k);
        }
      }
    }
    for (const int c : front.children()) {
      const QRFront child(record_, c);
      const auto diagonal = child.passedColumns().first(child.contributionRows());
      for (int row = 0; row < std::ssize(diagonal); ++row)
        visit(RowSource{c, row}, place_[diagonal[row]]);
    }
  }

  // A counting sort by first column, whose cursors end as the staircase.
  void listRows(int f) {
    const std::span<int32_t> steps = QRFront(record_, f).perColumn(record_.staircase);
    std::ranges::fill(steps, 0);
    forEachRow(f, [&](RowSource, int column) { ++steps[column]; });
    std::exclusive_scan(steps.begin(), steps.end(), steps.begin(), 0);

    uint64_t* const sources = record_.frontRowSource + record_.frontRowStart[f];
    forEachRow(f, [&](RowSource source, int column) {
      sources[steps[column]++] = source.encode(record_.rowSourceBase);
    });
    record_.frontRowStart[f + 1] = record_.frontRowStart[f] + steps.back();
  }

  const FactoredPattern& pattern_;
  QRSymbolicRecord& record_;
  std::span<const int32_t> order_;

  // By column of F: its position, the last front that listed it, and its place in that front.
  std::span<int32_t> position_;
  std::span<int32_t> listedBy_;
  std::span<int32_t> place_;

  // The block rows in the order of startOf, and how many of them start before each position. A row
  // belongs to the front that has its start as a pivot.
  std::span<int32_t> rowsByStart_;
  std::span<int32_t> rowsBefore_;
};

}  // namespace

void BuildQRFrontStructure(const FactoredPattern& pattern, QRSymbolicRecord& record, Carver work) {
  record.frontColumnStart[0] = 0;
  record.frontRowStart[0] = 0;
  FrontLister lister(pattern, record, work);
  for (int f = 0; f < record.frontCount; ++f) lister.list(f);
}

CheckedSize FrontStructureWorkBytes(const FactoredPattern& pattern) {
  return CheckedSize(pattern.columns.scalars()) * 16 + CheckedSize(pattern.rows.blocks()) * 4 + 32;
}

}  // namespace norv
