/*
 * Finds diagonal blocks as the strongly connected components of the pivots in a range. One
 * depth-first search serves two callers: one permutes the pivots by the places it returns, the
 * other leaves the pattern as it is and marks where each component ends. Search and callers share
 * a list of block starts that fills from the back, so blocks are placed last to first. A separate
 * backward scan finds the blocks of an order as it stands.
 */
#include "symbolic/lu/block_triangular.h"

#include <limits>

namespace norv {
namespace {

// Block starts, found from the last to the first.
class BlockStarts {
 public:
  BlockStarts(IndexRange range, Carver& storage)
      : starts_(storage.take<int32_t>(CheckedSize(range.size()) + 1)), first_(starts_.size()) {
    prepend(range.end);
  }

  void prepend(int start) { starts_[--first_] = start; }
  int earliest() const { return starts_[first_]; }
  std::span<int32_t> all() const { return starts_.subspan(first_); }

 private:
  std::span<int32_t> starts_;
  size_t first_;
};

// Tarjan's strongly connected components, without recursion. Vertex i is the pivot at position
// range.begin + i, and has an edge to the pivot of each row in its column. A component is complete
// only after all that it points to, so filling the range from the back leaves those edges below it.
class ComponentFinder {
 public:
  ComponentFinder(const PermutedPattern& pattern, IndexRange range, BlockStarts& blocks,
                  Carver& work)
      : pattern_(pattern),
        range_(range),
        blocks_(blocks),
        stackIndex_(work.takeFilled<int32_t>(range.size(), kUnvisited)),
        stack_(work.take<int32_t>(range.size())),
        path_(work.take<Step>(range.size())),
        newPlace_(work.take<int32_t>(range.size())) {}

  std::span<const int32_t> placeAll() {
    for (int root = 0; root < range_.size(); ++root) {
      if (stackIndex_[root] != kUnvisited) continue;
      enter(root);
      while (depth_ > 0) advance();
    }
    return newPlace_;
  }

 private:
  struct Step {
    int32_t vertex;
    int32_t scanned;
    // Lowest stack index found reachable so far, at first the vertex's own.
    int32_t lowLink;
  };

  static constexpr int32_t kUnvisited = -1;
  static constexpr int32_t kPlaced = std::numeric_limits<int32_t>::max();  // Lowers no link.

  void enter(int vertex) {
    // A vertex is entered only once, so neither path nor stack can outgrow the range.
    path_[depth_++] = {vertex, 0, stackSize_};
    stackIndex_[vertex] = stackSize_;
    stack_[stackSize_++] = vertex;
  }

  // Descends along the next edge to an unvisited vertex or, if there is none, returns one level.
  void advance() {
    Step& step = path_[depth_ - 1];
    const auto rows = pattern_.columns.entriesAt(range_.begin + step.vertex);
    while (step.scanned < std::ssize(rows)) {
      const int position = pattern_.rows.position[rows[step.scanned++]];
      if (!range_.contains(position)) continue;
      const int next = position - range_.begin;
      // `scanned` is already past this edge, so the scan resumes behind it once the child returns.
      if (stackIndex_[next] == kUnvisited) return enter(next);
      step.lowLink = std::min(step.lowLink, stackIndex_[next]);
    }
    --depth_;
    // Nothing here reaches further down the stack, so this vertex and all above it are one
    // component. A search's root has index 0 and must end here, so the line below always finds a
    // parent.
    if (step.lowLink == stackIndex_[step.vertex]) return placeComponent(step.lowLink);
    path_[depth_ - 1].lowLink = std::min(path_[depth_ - 1].lowLink, step.lowLink);
  }

  void placeComponent(int bottom) {
    // With range {2, 6} and nothing placed yet, a component of two takes positions 5 and 4, stored
    // as 3 and 2, and 4 becomes the earliest start.
    int position = blocks_.earliest();
    for (const int vertex : stack_.subspan(bottom, stackSize_ - bottom)) {
      newPlace_[vertex] = --position - range_.begin;
      stackIndex_[vertex] = kPlaced;
    }
    stackSize_ = bottom;
    blocks_.prepend(position);
  }

  const PermutedPattern& pattern_;
  const IndexRange range_;
  BlockStarts& blocks_;
  std::span<int32_t> stackIndex_;
  std::span<int32_t> stack_;
  std::span<Step> path_;
  std::span<int32_t> newPlace_;
  int stackSize_ = 0;
  int depth_ = 0;
};

}  // namespace

std::span<int32_t> FindBlockTriangularForm(const PermutedPattern& pattern, IndexRange range,
                                           Carver& storage) {
  BlockStarts blocks(range, storage);
  // Scratch comes from a copy, so `storage` gives up only the block starts.
  Carver work = storage;
  const auto newPlace = ComponentFinder(pattern, range, blocks, work).placeAll();
  pattern.permutePivots(range, newPlace, work);
  return blocks.all();
}

std::span<int32_t> FindBlockBoundaries(const PermutedPattern& pattern, int dimension,
                                       Carver& storage) {
  BlockStarts blocks({0, dimension}, storage);
  int topmostRow = dimension;
  for (int k = dimension - 1; k >= 0; --k) {
    for (const int row : pattern.columns.entriesAt(k))
      topmostRow = std::min(topmostRow, pattern.rows.position[row]);
    // No column from k on has an entry above k, so a block can start here. The diagonal entry
    // keeps topmostRow from exceeding k.
    if (topmostRow == k) blocks.prepend(k);
  }

  std::span<int32_t> starts = blocks.all();
  // Starts {0, 1, 3} become {1, 3}. If all blocks are single pivots, one start remains, which
  // means no blocks.
  while (starts.size() > 1 && starts.back() - starts.end()[-2] == 1)
    starts = starts.first(starts.size() - 1);
  while (starts.size() > 1 && starts[1] - starts[0] == 1) starts = starts.subspan(1);
  return starts;
}

std::span<bool> FindComponentEnds(const PermutedPattern& pattern, IndexRange range,
                                  Carver& storage) {
  const auto isEnd = storage.takeFilled<bool>(range.end, false);
  Carver work = storage;
  BlockStarts blocks(range, work);
  const auto pivotAt = work.take<int32_t>(range.size());
  Invert(ComponentFinder(pattern, range, blocks, work).placeAll(), pivotAt);

  const auto start = blocks.all();
  for (size_t b = 0; b + 1 < start.size(); ++b) {
    const auto component = pivotAt.subspan(start[b] - range.begin, start[b + 1] - start[b]);
    // Vertices are numbered by current position, so the largest is the component's last pivot in
    // the present order.
    isEnd[range.begin + std::ranges::max(component)] = true;
  }
  return isEnd;
}

}  // namespace norv
