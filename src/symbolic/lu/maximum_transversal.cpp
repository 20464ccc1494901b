// A cheap matching first, then augmenting paths by the method of Pothen and Fan. Throughout, the
// matched pairs hold the first positions of the range, and `unmatched` is the rest of it.

#include "symbolic/lu/maximum_transversal.h"

#include <limits>
#include "symbolic/counting_sort.h"

namespace norv {
namespace {

// A pattern with more than this share of its own diagonal keeps those entries as pivots.
constexpr float kNearlyFullDiagonal = 0.975f;

bool HasDiagonalEntry(const PermutedPattern& pattern, IndexRange range, int column) {
  const auto rows = pattern.columns.entries[column];
  return std::ranges::find(rows, column) != rows.end() &&
         range.contains(pattern.rows.position[column]);
}

bool HasNearlyFullDiagonal(const PermutedPattern& pattern, IndexRange range) {
  const auto hits =
      std::ranges::count_if(pattern.columns.order.subspan(range.begin, range.size()),
                            [&](int column) { return HasDiagonalEntry(pattern, range, column); });
  return float(hits) / float(range.size()) > kNearlyFullDiagonal;
}

void MatchDiagonal(const PermutedPattern& pattern, IndexRange& unmatched) {
  for (int place = unmatched.begin; place < unmatched.end; ++place) {
    const int column = pattern.columns.order[place];
    if (HasDiagonalEntry(pattern, unmatched, column))
      pattern.movePivotTo(column, column, unmatched.begin++);
  }
}

// Vertices kept sorted by a degree that only falls.
class DegreeQueue {
 public:
  // `degree` is set for the given vertices; ties keep their order.
  DegreeQueue(std::span<const int32_t> vertices, std::span<int32_t> degree, Carver& work)
      : degree_(degree),
        place_(work.take<int32_t>(degree.size())),
        sorted_(work.take<int32_t>(vertices.size())),
        firstOfDegree_(work.take<int64_t>(vertices.size() / 2 + 3)) {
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
  GreedyMatcher(const PermutedPattern& pattern, IndexRange& unmatched)
      : rows_{pattern.rows, 0},
        columns_{pattern.columns, pattern.rows.size()},
        unmatched_(unmatched) {}

  void run(Carver work) {
    const auto degree = work.take<int32_t>(CheckedSize(rows_.lines.size()) + columns_.lines.size());
    const auto vertices = work.take<int32_t>(CheckedSize(unmatched_.size()) * 2);
    edges_ = countDegrees(rows_, columns_, degree, vertices.first(unmatched_.size()));
    countDegrees(columns_, rows_, degree, vertices.last(unmatched_.size()));

    DegreeQueue queue(vertices, degree, work);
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
  };

  bool isFree(const Side& side, int line) const {
    return unmatched_.contains(side.lines.position[line]);
  }

  // Returns their sum.
  int64_t countDegrees(const Side& side, const Side& other, std::span<int32_t> degree,
                       std::span<int32_t> vertices) const {
    int64_t sum = 0;
    for (int i = 0; i < unmatched_.size(); ++i) {
      const int line = side.lines.order[unmatched_.begin + i];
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
    side.lines.moveTo(line, unmatched_.begin);
    other.lines.moveTo(partner, unmatched_.begin++);
  }

  void removeEdgeAt(int v, DegreeQueue& queue) {
    queue.lowerDegree(v);
    --edges_;
  }

  const Side rows_;
  const Side columns_;
  IndexRange& unmatched_;
  int64_t edges_ = 0;
};

// Searches depth first for paths that lead from an unmatched column to an unmatched row. The
// searches of one pass share their visits, and passes scan columns in alternate directions.
class PathFinder {
 public:
  PathFinder(const PermutedPattern& pattern, IndexRange range, IndexRange unmatched, Carver work)
      : rows_(pattern.rows),
        columns_(pattern.columns),
        range_(range),
        unmatched_(unmatched),
        lookedAhead_(work.takeFilled<int32_t>(columns_.size(), 0)),
        visitedInPass_(work.takeFilled<int32_t>(rows_.size(), -1)),
        path_(work.take<Step>(range.size())) {}

  bool matchAll() {
    for (int pass = 0; unmatched_.size() > 0; ++pass) {
      // Nothing is visited yet, so if the first search fails, no matching can cover its column.
      if (!augmentFrom(columns_.order[unmatched_.begin], pass)) return false;
      for (int place = unmatched_.begin; place < unmatched_.end; ++place)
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
      if (unmatched_.contains(rows_.position[row])) return row;
    }
    return kNoRow;
  }

  int visitNextRow(Step& step, int pass) {
    const auto rows = columns_.entries[step.column];
    while (step.scanned < std::ssize(rows)) {
      const int k = step.scanned++;
      const int row = rows[pass % 2 == 0 ? k : rows.size() - 1 - k];
      if (visitedInPass_[row] == pass || !range_.contains(rows_.position[row])) continue;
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
    rows_.moveTo(row, unmatched_.begin);
    columns_.moveTo(path[0].column, unmatched_.begin++);
  }

  const Lines& rows_;
  const Lines& columns_;
  const IndexRange range_;
  IndexRange unmatched_;
  std::span<int32_t> lookedAhead_;
  std::span<int32_t> visitedInPass_;
  std::span<Step> path_;
};

// Returns the positions that are left unmatched.
IndexRange FindGreedyMatching(const PermutedPattern& pattern, IndexRange range, Carver work) {
  IndexRange unmatched = range;
  if (HasNearlyFullDiagonal(pattern, range)) {
    MatchDiagonal(pattern, unmatched);
  } else {
    GreedyMatcher(pattern, unmatched).run(work);
  }
  return unmatched;
}

bool AugmentMatching(const PermutedPattern& pattern, IndexRange range, IndexRange unmatched,
                     Carver work) {
  return unmatched.size() == 0 || PathFinder(pattern, range, unmatched, work).matchAll();
}

}  // namespace

bool FindMaximumTransversal(const PermutedPattern& pattern, IndexRange range, Carver work) {
  return range.size() == 0 ||
         AugmentMatching(pattern, range, FindGreedyMatching(pattern, range, work), work);
}

}  // namespace norv
