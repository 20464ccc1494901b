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
        ownRows_(work.take<OwnRow>(pattern.rows.blocks())),
        isTaken_(work.takeFilled<uint8_t>(pattern.rows.blocks(), false)) {
    Invert(order_, position_);
    for (const int ignored : order_.subspan(record.factoredColumnCount))
      listedBy_[ignored] = std::numeric_limits<int32_t>::max();
  }

  void list(int f) {
    const auto ownRows = takeOwnRows(f);
    listColumns(f, ownRows);
    listRows(f, ownRows);
  }

 private:
  // A block row of F, and the pivot of its front in which it begins.
  struct OwnRow {
    int32_t block;
    int32_t firstColumn;
  };

  std::span<const int32_t> pivotsOf(int f) const {
    return order_.subspan(record_.frontPivotStart[f], QRFront(record_, f).pivots());
  }

  // Fronts come in the order of their pivots, so a row belongs to the first that meets it.
  std::span<const OwnRow> takeOwnRows(int f) {
    const auto pivots = pivotsOf(f);
    const Weights rowWeights = pattern_.rows.weights;
    size_t count = 0;
    for (int k = 0; k < std::ssize(pivots); ++k) {
      for (const int row : RowsOf(pattern_.columns.lists, pivots[k] / pattern_.blockSize())) {
        if (!std::exchange(isTaken_[row], true) && rowWeights[row] > 0)
          ownRows_[count++] = {row, k};
      }
    }
    return ownRows_.first(count);
  }

  void listColumns(int f, std::span<const OwnRow> ownRows) {
    int32_t* const begin = record_.frontColumn + record_.frontColumnStart[f];
    int32_t* end = begin;
    const auto add = [&](int column) {
      if (listedBy_[column] >= f) return;
      listedBy_[column] = f;
      *end++ = position_[column];
    };
    const auto pivots = pivotsOf(f);
    std::ranges::for_each(pivots, add);
    for (const int child : QRFront(record_, f).children())
      std::ranges::for_each(QRFront(record_, child).passedColumns(), add);
    const int b = pattern_.blockSize();
    for (const OwnRow& row : ownRows) {
      for (const int block : RowsOf(pattern_.rows.lists, row.block)) {
        for (int j = 0; j < b; ++j) add(block * b + j);
      }
    }

    std::sort(begin + pivots.size(), end);
    for (int k = 0; k < end - begin; ++k) {
      begin[k] = order_[begin[k]];
      place_[begin[k]] = k;
    }
    record_.frontColumnStart[f + 1] = end - record_.frontColumn;
  }

  // Calls visit(source, first column in the front) for each row.
  void forEachRow(const QRFront& front, std::span<const OwnRow> ownRows, auto visit) const {
    const int b = pattern_.blockSize();
    for (const OwnRow& own : ownRows) {
      for (int row = own.block * b; row < (own.block + 1) * b; ++row) {
        if (!pattern_.rows.isIgnored(row))
          visit(RowSource{RowSource::kMatrix, row}, own.firstColumn);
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
  void listRows(int f, std::span<const OwnRow> ownRows) {
    const QRFront front(record_, f);
    const std::span<int32_t> steps = front.perColumn(record_.staircase);
    std::ranges::fill(steps, 0);
    forEachRow(front, ownRows, [&](RowSource, int column) { ++steps[column]; });
    std::exclusive_scan(steps.begin(), steps.end(), steps.begin(), 0);

    uint64_t* const sources = record_.frontRowSource + record_.frontRowStart[f];
    forEachRow(front, ownRows, [&](RowSource source, int column) {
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

  std::span<OwnRow> ownRows_;
  std::span<uint8_t> isTaken_;
};

}  // namespace

void BuildQRFrontStructure(const FactoredPattern& pattern, QRSymbolicRecord& record, Carver work) {
  record.frontColumnStart[0] = 0;
  record.frontRowStart[0] = 0;
  FrontLister lister(pattern, record, work);
  for (int f = 0; f < record.frontCount; ++f) lister.list(f);
}

CheckedSize FrontStructureWorkBytes(const FactoredPattern& pattern) {
  return CheckedSize(pattern.columns.scalars()) * 12 + CheckedSize(pattern.rows.blocks()) * 9 + 32;
}

}  // namespace norv
