// The column approximate minimum degree ordering of Davis, Gilbert, Larimore and Ng, with weighted
// columns.
//
// In A^T A each row of A is a clique of columns. A pivot column unites its cliques in a new one, an
// element, which takes the pivot's number. The list of a column names its elements and then its
// rows, row r as ~r. Columns with equal lists merge into one supercolumn and are eliminated
// together.

#include "core/carver.h"
#include "core/sparse_matrix.h"
#include "symbolic/ordering/degree_lists.h"
#include "symbolic/ordering/quotient_graph.h"
#include "symbolic/weights.h"

#include <norv/unchecked/ordering.h>

#include <algorithm>
#include <bit>
#include <utility>

namespace norv {
namespace {

CheckedSize WorkspaceBytes(int32_t m, int32_t n, int64_t entries, int32_t totalWeight) {
  const CheckedSize pools = CheckedSize(entries) * 2 + entries / 5 + m;
  const CheckedSize perColumn = CheckedSize(n) * 9 + CheckedSize(std::max(n, totalWeight)) * 4;
  return (pools + perColumn + std::max(m, n) + m) * sizeof(int32_t) +
         CheckedSize(n) * 2 * sizeof(int64_t) + m + 176;
}

// Once a column has been the pivot, start and length describe its element, in the element pool.
struct Column {
  int64_t start;
  int32_t length;
  int32_t elementCount;
  int32_t weight;  // Negated while it is gathered into an element; 0 once it is no candidate.
  int32_t score;   // An upper bound on its degree in A^T A.
  int32_t nextInBucket;
  int32_t previousMember;  // A ring through the members of a supercolumn, from the last backwards.
};

struct Clique {
  int32_t weight;  // 0 once it is absorbed, and for a dense row.
  int32_t mark;
};

bool IsRow(int clique) { return clique < 0; }

uint32_t ExtendHash(uint32_t hash, int clique) {
  return std::rotl(hash, 5) ^ uint32_t((IsRow(clique) ? ~clique : clique) + 1);
}

class ColumnMinimumDegree {
 public:
  ColumnMinimumDegree(const NorvMatrixStructure& byColumns, const NorvMatrixStructure& byRows,
                      int totalWeight, ConstraintGroups groups, std::span<int32_t> order,
                      Carver workspace)
      : byColumns_(byColumns),
        byRows_(byRows),
        m_(byColumns.rowCount),
        n_(byColumns.columnCount),
        maxScore_(std::max(n_, totalWeight)),
        groups_(groups),
        order_(order),
        columns_(workspace.take<Column>(n_, sizeof(Column))),
        cliques_(workspace.takeFilled(CheckedSize(m_) + n_, Clique{})),
        candidates_(n_, maxScore_, groups, workspace),
        bucketHeads_(workspace.takeFilled(n_, kNoVertex)),
        buckets_(workspace.take<int32_t>(n_)),
        columnPool_(workspace.take<int32_t>(EntryCount(byColumns))),
        elementPool_(workspace.takeRest<int32_t>()),
        tail_(n_) {}

  void run(Weights weights) {
    weighRows(weights);
    loadColumns(weights);
    scoreColumns();
    while (placedCount_ < tail_) eliminate(candidates_.popPivot());
    groups_.placeSetAside(order_, tail_, buckets_);
  }

 private:
  Clique& clique(int name) const { return cliques_[int64_t{m_} + name]; }

  std::span<int32_t> cliquesOf(const Column& column) const {
    return columnPool_.subspan(column.start, column.length);
  }

  std::span<const int32_t> columnsOf(int name) const {
    if (IsRow(name)) return RowsOf(byRows_, ~name);
    return elementPool_.subspan(columns_[name].start, columns_[name].length);
  }

  int bucketOf(uint32_t hash) const { return std::abs(int32_t(hash) % n_); }

  void weighRows(Weights weights) {
    const int dense = DenseThreshold(maxScore_);
    for (int row = 0; row < m_; ++row) {
      int64_t weight = std::ssize(columnsOf(~row));
      if (weights.given()) {
        weight = 0;
        for (const int j : columnsOf(~row)) weight += InRange(j, n_) ? weights[j] : 0;
      }
      if (weight > dense) continue;
      clique(~row).weight = int32_t(weight);
      largestClique_ = std::max(largestClique_, int32_t(weight));
    }
  }

  // Empty, weightless and dense columns are set aside at the end of the order.
  void loadColumns(Weights weights) {
    const int dense = DenseThreshold(m_);
    int64_t end = 0;
    for (int j = 0; j < n_; ++j) {
      const int64_t start = end;
      uint32_t hash = 0;
      for (const int row : RowsOf(byColumns_, j)) {
        if (!InRange(row, m_) || clique(~row).weight == 0) continue;
        columnPool_[end++] = ~row;
        hash = ExtendHash(hash, ~row);
      }
      columns_[j] = {};
      if (end == start || end - start > dense || weights[j] == 0) {
        order_[--tail_] = j;
        continue;
      }
      columns_[j].start = start;
      columns_[j].length = int32_t(end - start);
      columns_[j].weight = weights[j];
      columns_[j].previousMember = j;
      absorbTwin(j, bucketOf(hash));
    }
  }

  // A column that shares no row with another causes no fill, and is placed as soon as it may be.
  void scoreColumns() {
    const int32_t lowestGroup = groups_.lowest();
    for (int j = 0; j < n_; ++j) {
      Column& column = columns_[j];
      if (column.weight == 0) continue;
      int64_t score = 0;
      for (const int row : cliquesOf(column)) score += clique(row).weight - column.weight;
      if (score <= 0 && groups_[j] == lowestGroup) {
        place(j);
      } else {
        column.score = bounded(score);
        candidates_.push(j, column.score - 1);
      }
    }
  }

  // Repeated entries can make unequal columns pass for twins, and a score fall below 1.
  int32_t bounded(int64_t score) const { return int32_t(std::clamp<int64_t>(score, 1, maxScore_)); }

  void eliminate(int pivot) {
    place(pivot);
    formElement(pivot);
    const auto members = columnsOf(pivot);
    const int32_t stamp = stamps_.take(largestClique_, cliques_);
    for (size_t k = 0; k < members.size(); ++k) {
      buckets_[k] = bucketOf(pruneAndMeasure(columns_[members[k]], stamp));
      bucketHeads_[buckets_[k]] = kNoVertex;
    }
    for (const int j : members) rescore(j, pivot, stamp);
    for (size_t k = 0; k < members.size(); ++k) {
      const int twin = absorbTwin(members[k], buckets_[k]);
      if (twin != kNoVertex) candidates_.remove(twin);
    }
    largestClique_ = std::max(largestClique_, clique(pivot).weight);
  }

  void place(int supercolumn) {
    const int first = placedCount_;
    int member = supercolumn;
    do {
      order_[placedCount_++] = member = columns_[member].previousMember;
    } while (member != supercolumn);
    std::reverse(order_.begin() + first, order_.begin() + placedCount_);
    columns_[supercolumn].weight = 0;
  }

  // The live elements never outgrow the rows that they replace, and the pool is n entries longer
  // than all rows together.
  void formElement(int pivot) {
    if (elementPoolEnd_ + n_ > std::ssize(elementPool_)) {
      elementPoolEnd_ = CompactPool(elementPool_.first(elementPoolEnd_), columns_,
                                    [&](int e) { return clique(e).weight != 0; });
    }
    int64_t end = elementPoolEnd_;
    int32_t weight = 0;
    for (const int name : cliquesOf(columns_[pivot])) {
      if (std::exchange(clique(name).weight, 0) == 0) continue;
      for (const int j : columnsOf(name)) {
        if (!InRange(j, n_) || columns_[j].weight <= 0) continue;
        weight += columns_[j].weight;
        columns_[j].weight = -columns_[j].weight;
        elementPool_[end++] = j;
        __builtin_prefetch(&columnPool_[columns_[j].start]);  // Its list is read next.
      }
    }
    clique(pivot).weight = weight;
    columns_[pivot].start = elementPoolEnd_;
    columns_[pivot].length = int32_t(end - elementPoolEnd_);
    elementPoolEnd_ = end;
  }

  // Drops the absorbed cliques of a column of the new element, and returns the hash of the others.
  // When all its columns have been here, mark - stamp is the weight that a clique has outside it.
  uint32_t pruneAndMeasure(Column& column, int32_t stamp) {
    const int32_t weight = column.weight = -column.weight;
    const auto list = cliquesOf(column);
    uint32_t hash = 0;
    int kept = 0;
    int keptElements = 0;
    for (const int name : list) {
      Clique& other = clique(name);
      if (other.weight == 0) continue;
      other.mark = CountDown(other.mark, stamp, other.weight, weight);
      hash = ExtendHash(hash, name);
      list[kept++] = name;
      keptElements += !IsRow(name);
    }
    column.length = kept;
    column.elementCount = keptElements;
    return hash;
  }

  // Also absorbs the cliques that lie wholly inside the new element, and lists that element.
  void rescore(int j, int pivot, int32_t stamp) {
    Column& column = columns_[j];
    int64_t score = clique(pivot).weight;
    for (const int name : cliquesOf(column)) {
      const int32_t outside = clique(name).mark - stamp;
      if (outside == 0) clique(name).weight = 0;
      score += outside;
    }

    // There is room: the clique that brought the column into the element has left its list.
    ++column.length;
    const auto list = cliquesOf(column);
    list.back() = list[column.elementCount];
    list[column.elementCount++] = pivot;

    if (bounded(score) == column.score) return;
    column.score = bounded(score);
    candidates_.remove(j);
    candidates_.push(j, column.score - 1);
  }

  // Adds column j to a bucket, where it absorbs the first column with the same cliques. Returns
  // that one, or kNoVertex.
  int absorbTwin(int j, int bucket) {
    Column& column = columns_[j];
    column.nextInBucket = std::exchange(bucketHeads_[bucket], j);
    int32_t stamp = 0;
    const auto isMarked = [&](int name) { return clique(name).mark == stamp; };
    for (int32_t* link = &column.nextInBucket; *link != kNoVertex;
         link = &columns_[*link].nextInBucket) {
      Column& other = columns_[*link];
      if (other.length != column.length || other.elementCount != column.elementCount ||
          groups_[*link] != groups_[j]) {
        continue;
      }
      if (stamp == 0) {
        stamp = stamps_.take(1, cliques_);
        for (const int name : cliquesOf(column)) clique(name).mark = stamp;
      }
      if (!std::ranges::all_of(cliquesOf(other), isMarked)) continue;
      column.weight += std::exchange(other.weight, 0);
      std::swap(column.previousMember, other.previousMember);  // Joins the two rings.
      return std::exchange(*link, other.nextInBucket);
    }
    return kNoVertex;
  }

  const NorvMatrixStructure& byColumns_;
  const NorvMatrixStructure& byRows_;
  const int m_;
  const int n_;
  const int maxScore_;
  ConstraintGroups groups_;
  std::span<int32_t> order_;
  std::span<Column> columns_;
  std::span<Clique> cliques_;  // The rows backwards, then the elements.
  DegreeLists candidates_;     // By score - 1.
  std::span<int32_t> bucketHeads_;
  std::span<int32_t> buckets_;  // For each column of the new element, in its order.
  std::span<int32_t> columnPool_;
  std::span<int32_t> elementPool_;
  Stamps stamps_;
  int64_t elementPoolEnd_ = 0;
  int placedCount_ = 0;
  int tail_;  // Where the columns that were set aside begin in the order.
  int32_t largestClique_ = 0;
};

}  // namespace
}  // namespace norv

using namespace norv;

void _NorvCOLAMD(const NorvMatrixStructure* A, const NorvMatrixStructure* At,
                 const int32_t* weights, const int32_t* constraints, int32_t* order,
                 void* workspace) {
  const int n = A->columnCount;
  if (n < 1) return;
  const Weights columnWeights(std::span(weights, weights ? n : 0));
  const int totalWeight = int(columnWeights.total(n));
  const CheckedSize bytes = WorkspaceBytes(A->rowCount, n, EntryCount(*A), totalWeight);
  ColumnMinimumDegree(*A, *At, totalWeight, {constraints, n}, {order, size_t(n)},
                      {workspace, bytes.value()})
      .run(columnWeights);
}

uint64_t _NorvCOLAMDWorkspaceSize(int32_t m, int32_t n, int64_t entryCount, int32_t totalWeight) {
  return WorkspaceBytes(m, n, entryCount, totalWeight).value();
}
