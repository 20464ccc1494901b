#include "symbolic/qr/front_structure.h"

#include "core/sparse_matrix.h"
#include "symbolic/rows_by_start.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace norv {
namespace {

// Calls visit(index) for the scalar rows or columns of these blocks.
void ForEachScalar(std::span<const int32_t> blocks, auto blockSize, auto visit) {
  for (const int block : blocks) {
    for (int j = 0; j < blockSize; ++j) visit(block * blockSize + j);
  }
}

// BlockSize is an integer, or the constant 1.
template <typename BlockSize>
class FrontLister {
 public:
  FrontLister(const FactoredPattern& pattern, BlockSize blockSize, QRSymbolicRecord& record,
              Carver work)
      : rows_(pattern.rows),
        blockSize_(blockSize),
        record_(record),
        order_(record.columnOrder, pattern.columns.scalars()),
        position_(PositionsOf(order_, work)),
        listedBy_(work.takeFilled<int32_t>(order_.size(), kNoNode)),
        place_(work.take<int32_t>(order_.size())),
        sorted_(
            rows_.blocks(), record.factoredColumnCount, [&](int row) { return startOf(row); },
            work) {
    // As if listed by a later front than any, an ignored column joins none.
    for (const int ignored : order_.subspan(record.factoredColumnCount))
      listedBy_[ignored] = std::numeric_limits<int32_t>::max();
  }

  void list(int f) {
    listColumns(f);
    listRows(f);
  }

 private:
  static std::span<const int32_t> PositionsOf(std::span<const int32_t> order, Carver& work) {
    const auto position = work.take<int32_t>(order.size());
    Invert(order, position);
    return position;
  }

  // The position of the first column of a block row.
  int startOf(int row) const {
    int start = record_.factoredColumnCount;
    if (Weights(rows_.weights)[row] == 0) return start;
    ForEachScalar(RowsOf(rows_.lists, row), blockSize_,
                  [&](int column) { start = std::min(start, position_[column]); });
    return start;
  }

  // The list holds positions until it is sorted, and columns of F afterwards.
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
    for (int r = sorted_.before[firstPivot]; r < sorted_.before[pivotsEnd]; ++r)
      ForEachScalar(RowsInSweep(rows_.lists, sorted_.rows, r), blockSize_, add);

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
    const auto before = sorted_.before.subspan(record_.frontPivotStart[f], front.pivots() + 1);
    for (int k = 0; k < front.pivots(); ++k) {
      const auto blocks = sorted_.rows.subspan(before[k], before[k + 1] - before[k]);
      ForEachScalar(blocks, blockSize_, [&](int row) {
        if (!rows_.isIgnored(row)) visit(RowSource{RowSource::kMatrix, row}, k);
      });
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

  const PatternSide& rows_;
  BlockSize blockSize_;
  QRSymbolicRecord& record_;
  std::span<const int32_t> order_;

  // By column of F: its position, the last front that listed it, and its place in that front.
  std::span<const int32_t> position_;
  std::span<int32_t> listedBy_;
  std::span<int32_t> place_;

  RowsByStart sorted_;  // A block row belongs to the front in whose pivots it starts.
};

}  // namespace

void BuildQRFrontStructure(const FactoredPattern& pattern, QRSymbolicRecord& record, Carver work) {
  record.frontColumnStart[0] = 0;
  record.frontRowStart[0] = 0;
  SpecialiseForOne(pattern.blockSize(), [&](auto blockSize) {
    FrontLister lister(pattern, blockSize, record, work);
    for (int f = 0; f < record.frontCount; ++f) lister.list(f);
  });
}

CheckedSize FrontStructureWorkBytes(const FactoredPattern& pattern) {
  return CheckedSize(pattern.columns.scalars()) * 16 + CheckedSize(pattern.rows.blocks()) * 4 + 32;
}

}  // namespace norv
