// A cheap matching first, then augmenting paths by the method of Pothen and Fan. Throughout, the
// matched pairs hold the first places of the two ranges, and `Unmatched` holds the rest of them.

#include "symbolic/maximum_transversal.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include "symbolic/counting_sort.h"

namespace norv {
namespace {

// A pattern with more than this share of its own diagonal keeps those entries as pivots.
constexpr float kNearlyFullDiagonal = 0.975f;

// The places of rows and of columns that are not matched yet. Both begin at the next pair's place.
struct Unmatched {
  IndexRange rows;
  IndexRange columns;

  int takeNextPlace() {
    ++rows.begin;
    return columns.begin++;
  }
};

// Whether the column meets the row of the same index, and that row takes part.
bool HasDiagonalEntry(const PermutedPattern& pattern, IndexRange rows, int column) {
  const auto entries = pattern.columns.entries[column];
  return std::ranges::find(entries, column) != entries.end() &&
         rows.contains(pattern.rows.position[column]);
}

bool HasNearlyFullDiagonal(const PermutedPattern& pattern, Unmatched range) {
  const auto hits = std::ranges::count_if(
      pattern.columns.order.subspan(range.columns.begin, range.columns.size()),
      [&](int column) { return HasDiagonalEntry(pattern, range.rows, column); });
  return float(hits) / float(range.columns.size()) > kNearlyFullDiagonal;
}

void MatchDiagonal(const PermutedPattern& pattern, Unmatched& unmatched) {
  for (int place = unmatched.columns.begin; place < unmatched.columns.end; ++place) {
    const int column = pattern.columns.order[place];
    if (HasDiagonalEntry(pattern, unmatched.rows, column))
      pattern.movePivotTo(column, column, unmatched.takeNextPlace());
  }
}

// Vertices kept sorted by a degree that only falls.
class DegreeQueue {
 public:
  // `degree` is set for the given vertices, and at most `largestDegree`; ties keep their order.
  DegreeQueue(std::span<const int32_t> vertices, std::span<int32_t> degree, int largestDegree,
              Carver& work)
      : degree_(degree),
        place_(work.take<int32_t>(degree.size())),
        sorted_(work.take<int32_t>(vertices.size())),
        firstOfDegree_(work.take<int64_t>(CheckedSize(largestDegree) + 3)) {
    CountingSort sort(firstOfDegree_);
    for (const int v : vertices) sort.count(degree[v]);
    sort.finishCounting();
    for (const int v : vertices) put(v, sort.place(degree[v]));
  }

  int degree(int v) const { return degree_[v]; }

  // The first vertex of the lowest degree above 0. It sinks by one bucket, and so comes up again
  // until it is among those of degree 0.
  int takeLowest() {
    while (firstOfDegree_[lowest_] == firstOfDegree_[lowest_ + 1]) ++lowest_;
    return sorted_[firstOfDegree_[lowest_]++];
  }

  // The first place of a bucket becomes the last of the bucket below.
  void lowerDegree(int v) {
    const int64_t first = firstOfDegree_[degree_[v]--]++;
    put(sorted_[first], place_[v]);
    put(v, first);
    lowest_ = std::max(1, std::min(lowest_, degree_[v]));
  }

 private:
  void put(int v, int64_t place) {
    sorted_[place] = v;
    place_[v] = int32_t(place);
  }

  std::span<int32_t> degree_;
  std::span<int32_t> place_;
  std::span<int32_t> sorted_;
  std::span<int64_t> firstOfDegree_;
  int lowest_ = 1;
};

// Matches a row or column of least degree with its neighbour of least degree, while edges remain.
class GreedyMatcher {
 public:
  GreedyMatcher(const PermutedPattern& pattern, Unmatched& unmatched)
      : rows_{pattern.rows, 0, unmatched.rows},
        columns_{pattern.columns, pattern.rows.size(), unmatched.columns},
        unmatched_(unmatched) {}

  void run(Carver work) {
    const int rowCount = unmatched_.rows.size();
    const int columnCount = unmatched_.columns.size();
    const auto degree = work.take<int32_t>(CheckedSize(rows_.lines.size()) + columns_.lines.size());
    const auto vertices = work.take<int32_t>(CheckedSize(rowCount) + columnCount);
    edges_ = countDegrees(rows_, columns_, degree, vertices.first(rowCount));
    countDegrees(columns_, rows_, degree, vertices.last(columnCount));

    DegreeQueue queue(vertices, degree, std::max(rowCount, columnCount), work);
    while (edges_ > 0) {
      const int v = queue.takeLowest();
      if (v < columns_.firstVertex) {
        match(rows_, columns_, v, queue);
      } else {
        match(columns_, rows_, v - columns_.firstVertex, queue);
      }
    }
  }

 private:
  struct Side {
    const Lines& lines;
    int firstVertex;
    const IndexRange& unmatched;
  };

  static bool isFree(const Side& side, int line) {
    return side.unmatched.contains(side.lines.position[line]);
  }

  // Returns their sum.
  int64_t countDegrees(const Side& side, const Side& other, std::span<int32_t> degree,
                       std::span<int32_t> vertices) const {
    int64_t sum = 0;
    for (int i = 0; i < side.unmatched.size(); ++i) {
      const int line = side.lines.order[side.unmatched.begin + i];
      vertices[i] = side.firstVertex + line;
      sum += degree[vertices[i]] = int32_t(
          std::ranges::count_if(side.lines.entries[line], [&](int x) { return isFree(other, x); }));
    }
    return sum;
  }

  void match(const Side& side, const Side& other, int line, DegreeQueue& queue) {
    if (!isFree(side, line)) return;
    int partner = -1;
    int partnerDegree = std::numeric_limits<int>::max();
    for (const int x : side.lines.entries[line]) {
      if (!isFree(other, x)) continue;
      if (const int degree = queue.degree(other.firstVertex + x); degree < partnerDegree) {
        partner = x;
        partnerDegree = degree;
      }
      removeEdgeAt(other.firstVertex + x, queue);
    }
    for (const int x : other.lines.entries[partner]) {
      if (x != line && isFree(side, x)) removeEdgeAt(side.firstVertex + x, queue);
    }
    const int place = unmatched_.takeNextPlace();
    side.lines.moveTo(line, place);
    other.lines.moveTo(partner, place);
  }

  void removeEdgeAt(int v, DegreeQueue& queue) {
    queue.lowerDegree(v);
    --edges_;
  }

  const Side rows_;
  const Side columns_;
  Unmatched& unmatched_;
  int64_t edges_ = 0;
};

// Searches depth first for paths that lead from an unmatched column to an unmatched row. The
// searches of one pass share their visits, and passes scan columns in alternate directions.
class PathFinder {
 public:
  PathFinder(const PermutedPattern& pattern, IndexRange rows, Unmatched unmatched, Carver work)
      : rows_(pattern.rows),
        columns_(pattern.columns),
        rowRange_(rows),
        unmatched_(unmatched),
        lookedAhead_(work.takeFilled<int32_t>(columns_.size(), 0)),
        visitedInPass_(work.takeFilled<int32_t>(rows_.size(), -1)),
        path_(work.take<Step>(unmatched.columns.end - rows.begin)) {}

  bool matchAll() {
    for (int pass = 0; unmatched_.columns.size() > 0; ++pass) {
      // Nothing is visited yet, so if the first search fails, no matching can cover its column.
      if (!augmentFrom(columns_.order[unmatched_.columns.begin], pass)) return false;
      for (int place = unmatched_.columns.begin; place < unmatched_.columns.end; ++place)
        augmentFrom(columns_.order[place], pass);
    }
    return true;
  }

 private:
  struct Step {
    int32_t column;
    int32_t scanned;
  };

  static constexpr int kNoRow = -1;

  bool augmentFrom(int column, int pass) {
    path_[0] = {column, 0};
    for (int depth = 0; depth >= 0;) {
      if (const int row = lookAhead(path_[depth].column); row != kNoRow) {
        rematch(path_.first(depth + 1), row);
        return true;
      }
      if (const int row = visitNextRow(path_[depth], pass); row != kNoRow) {
        path_[++depth] = {columns_.order[rows_.position[row]], 0};
      } else {
        --depth;
      }
    }
    return false;
  }

  // An unmatched row of the column. Matched rows stay matched, so no entry is looked at twice.
  int lookAhead(int column) {
    const auto rows = columns_.entries[column];
    for (int32_t& next = lookedAhead_[column]; next < std::ssize(rows);) {
      const int row = rows[next++];
      if (unmatched_.rows.contains(rows_.position[row])) return row;
    }
    return kNoRow;
  }

  int visitNextRow(Step& step, int pass) {
    const auto rows = columns_.entries[step.column];
    while (step.scanned < std::ssize(rows)) {
      const int k = step.scanned++;
      const int row = rows[pass % 2 == 0 ? k : rows.size() - 1 - k];
      if (visitedInPass_[row] == pass || !rowRange_.contains(rows_.position[row])) continue;
      visitedInPass_[row] = pass;
      return row;
    }
    return kNoRow;
  }

  // The last column takes the unmatched row, and each hands its old row to the one before it.
  void rematch(std::span<const Step> path, int row) {
    for (size_t i = path.size() - 1; i > 0; --i) {
      const int place = columns_.position[path[i].column];
      const int released = rows_.order[place];
      rows_.moveTo(std::exchange(row, released), place);
    }
    const int place = unmatched_.takeNextPlace();
    rows_.moveTo(row, place);
    columns_.moveTo(path[0].column, place);
  }

  const Lines& rows_;
  const Lines& columns_;
  const IndexRange rowRange_;
  Unmatched unmatched_;
  std::span<int32_t> lookedAhead_;
  std::span<int32_t> visitedInPass_;
  std::span<Step> path_;
};

// Returns the places that are left unmatched.
Unmatched FindGreedyMatching(const PermutedPattern& pattern, Unmatched range, Carver work) {
  Unmatched unmatched = range;
  if (HasNearlyFullDiagonal(pattern, range)) {
    MatchDiagonal(pattern, unmatched);
  } else {
    GreedyMatcher(pattern, unmatched).run(work);
  }
  return unmatched;
}

bool AugmentMatching(const PermutedPattern& pattern, IndexRange rows, Unmatched unmatched,
                     Carver work) {
  if (unmatched.columns.size() == 0) return true;
  return unmatched.rows.size() > 0 && PathFinder(pattern, rows, unmatched, work).matchAll();
}

}  // namespace

bool FindMaximumTransversal(const PermutedPattern& pattern, IndexRange rows, IndexRange columns,
                            Carver work) {
  assert(rows.begin == columns.begin);
  if (columns.size() == 0) return true;
  return AugmentMatching(pattern, rows, FindGreedyMatching(pattern, {rows, columns}, work), work);
}

bool CanMatchEveryColumn(const PermutedPattern& pattern, IndexRange rows, IndexRange columns,
                         Carver work) {
  assert(rows.begin == columns.begin);
  return AugmentMatching(pattern, rows, {rows, columns}, work);
}

// The greedy matching takes more than the search for paths does: four arrays over the lines, and
// the buckets of its degrees.
CheckedSize MaximumTransversalWorkBytes(int rowCount, int columnCount) {
  return (CheckedSize(rowCount) + columnCount) * 16 +
         (CheckedSize(std::max(rowCount, columnCount)) + 3) * 8 + 40;
}

}  // namespace norv
