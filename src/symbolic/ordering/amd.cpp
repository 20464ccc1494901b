// The approximate minimum degree ordering of Amestoy, Davis and Duff, with weighted vertices.
//
// A vertex starts as a variable, whose list names its neighbouring elements and then its
// neighbouring variables. As a pivot it turns into an element, whose list names the variables of
// its clique. Variables with equal lists merge into one supervariable and are eliminated together.

#include "core/carver.h"
#include "core/sparse_matrix.h"
#include "symbolic/ordering/degree_lists.h"
#include "symbolic/ordering/quotient_graph.h"
#include "symbolic/weights.h"

#include <norv/unchecked/ordering.h>

#include <algorithm>
#include <utility>

namespace norv {
namespace {

CheckedSize WorkspaceBytes(int32_t n, int64_t entries, int64_t totalWeight) {
  const CheckedSize slots = CheckedSize(n) + 1;
  const CheckedSize degrees = CheckedSize(std::max<int64_t>(totalWeight, n)) + 1;
  const CheckedSize pool = CheckedSize(n) * 3 + entries + entries / 5;
  return (pool + slots * 6 + degrees * 3) * sizeof(int32_t) + slots * sizeof(int64_t) + 80;
}

// Two to a cache line: the time goes into visiting these.
struct Vertex {
  int64_t start;         // Of its list in the pool.
  int32_t length;        // 0 once nothing needs the list.
  int32_t elementCount;  // The elements at the front of a variable's list; or kMerged.
  int32_t weight;        // Of a variable, negated while it is in the new element. Otherwise 0.
  int32_t degree;        // A variable's approximate external degree; the weight of an element.
  int32_t mark;
  int32_t link;  // Its hash bucket, then the next in that; once merged, its supervariable.
};

constexpr int32_t kMerged = -1;

class MinimumDegree {
 public:
  MinimumDegree(int n, int totalWeight, ConstraintGroups groups, std::span<int32_t> order,
                Carver workspace)
      : groups_(groups),
        order_(order),
        vertices_(workspace.take<Vertex>(n, sizeof(Vertex))),
        candidates_(n, totalWeight, groups, workspace),
        bucketHeads_(workspace.takeFilled(n, kNoVertex)),
        usedBuckets_(workspace.take<int32_t>(n)),
        pool_(workspace.takeRest<int32_t>()),
        tail_(n),
        remainingWeight_(totalWeight) {}

  void run(const NorvMatrixStructure& pattern, Weights weights) {
    load(pattern, weights);
    while (remainingWeight_ > 0) eliminate(candidates_.popPivot());
    insertMergedVariables();
    groups_.placeSetAside(order_, tail_, usedBuckets_);
  }

 private:
  std::span<int32_t> listOf(const Vertex& v) const { return pool_.subspan(v.start, v.length); }

  // Isolated, weightless and dense vertices are set aside at the end of the order.
  void load(const NorvMatrixStructure& pattern, Weights weights) {
    const int dense = std::min(DenseThreshold(remainingWeight_), remainingWeight_ - 2);
    poolEnd_ = EntryCount(pattern);
    std::copy_n(pattern.rowIndexArray, poolEnd_, pool_.begin());
    for (int i = 0; i < pattern.columnCount; ++i) {
      const auto neighbours = RowsOf(pattern, i);
      int64_t degree = std::ssize(neighbours);
      if (weights.given()) {
        degree = 0;
        for (const int j : neighbours) degree += weights[j];
      }
      if (degree == 0 || degree > dense || weights[i] == 0) {
        vertices_[i] = {};
        order_[--tail_] = i;
        remainingWeight_ -= weights[i];
        continue;
      }
      vertices_[i] = {.start = pattern.columnPointers[i],
                      .length = int32_t(neighbours.size()),
                      .elementCount = 0,
                      .weight = weights[i],
                      .degree = int32_t(degree),
                      .mark = 0,
                      .link = kNoVertex};
      candidates_.push(i, int(degree));
    }
  }

  void eliminate(int pivot) {
    Vertex& element = vertices_[pivot];
    const bool inPlace = element.elementCount == 0;
    place(pivot);
    formElement(element, inPlace);
    const int32_t stamp = measureOutsideWeights(element);
    for (const int i : listOf(element)) updateVariable(i, pivot, stamp);
    largestElement_ = std::max(largestElement_, element.degree);
    mergeIndistinguishable(element);
    relistVariables(element);
    if (!inPlace) poolEnd_ = element.start + element.length;
  }

  void place(int variable) {
    order_[placedCount_++] = variable;
    remainingWeight_ -= std::abs(std::exchange(vertices_[variable].weight, 0));
  }

  // The new element is the union of the pivot's elements, which it absorbs, and of its variables.
  void formElement(Vertex& pivot, bool inPlace) {
    if (!inPlace) makeRoomFor(pivot);
    const int64_t start = inPlace ? pivot.start : poolEnd_;
    int64_t end = start;
    int32_t weight = 0;
    const auto gather = [&](std::span<const int32_t> variables) {
      for (const int i : variables) {
        Vertex& variable = vertices_[i];
        if (variable.weight <= 0) continue;
        weight += variable.weight;
        variable.weight = -variable.weight;
        pool_[end++] = i;
        __builtin_prefetch(&pool_[variable.start]);  // Its list is read next.
        candidates_.remove(i);
      }
    };
    const auto list = listOf(pivot);
    for (const int e : list.first(pivot.elementCount)) {
      gather(listOf(vertices_[e]));
      vertices_[e].length = vertices_[e].degree = 0;
    }
    gather(list.subspan(pivot.elementCount));
    pivot.start = start;
    pivot.length = int32_t(end - start);
    pivot.degree = weight;
  }

  // The degree bounds the length of the new element. The live lists never outgrow the pattern, and
  // the pool is n entries longer than that.
  void makeRoomFor(const Vertex& pivot) {
    if (poolEnd_ + std::min<int64_t>(pivot.degree, std::ssize(vertices_)) <= std::ssize(pool_))
      return;
    poolEnd_ = CompactPool(pool_.first(poolEnd_), vertices_, [](int) { return true; });
  }

  // For each element that overlaps the new one, mark - stamp becomes the weight of its variables
  // outside the new one; it is negative for those just absorbed. Returns the stamp.
  int32_t measureOutsideWeights(const Vertex& newElement) {
    const int32_t stamp = stamps_.take(largestElement_, vertices_);
    for (const int i : listOf(newElement)) {
      const Vertex& variable = vertices_[i];
      const int32_t weight = -variable.weight;
      for (const int e : listOf(variable).first(variable.elementCount)) {
        Vertex& element = vertices_[e];
        element.mark = CountDown(element.mark, stamp, element.degree, weight);
      }
    }
    return stamp;
  }

  // Prunes from the list of a variable all that the new element covers, and bounds the degree that
  // the variable has outside it.
  void updateVariable(int i, int pivot, int32_t stamp) {
    Vertex& variable = vertices_[i];
    const auto list = listOf(variable);
    int64_t degree = 0;
    uint32_t hash = 0;
    int kept = 0;
    const auto keep = [&](int neighbour, int32_t weight) {
      degree += weight;
      hash += neighbour;
      list[kept++] = neighbour;
    };
    for (const int e : list.first(variable.elementCount)) {
      const int32_t outside = vertices_[e].mark - stamp;
      if (outside > 0) {
        keep(e, outside);
      } else {
        vertices_[e].length = 0;
      }
    }
    const int keptElements = kept;
    for (const int j : list.subspan(variable.elementCount)) {
      if (vertices_[j].weight > 0) keep(j, vertices_[j].weight);
    }

    // Mass elimination: with no neighbour outside the element, it can follow the pivot for free.
    if (degree == 0 && groups_[i] == groups_[pivot]) {
      vertices_[pivot].degree += variable.weight;
      variable.length = 0;
      return place(i);
    }

    // There is room for the new element: the pivot, or one of its elements, has left the list.
    list[kept] = list[keptElements];
    list[keptElements] = list[0];
    list[0] = pivot;
    variable.length = kept + 1;
    variable.elementCount = keptElements + 1;
    variable.degree = int32_t(std::min<int64_t>(variable.degree, degree));
    const uint32_t magnitude = int32_t(hash) < 0 ? -hash : hash;
    variable.link = int32_t(magnitude % uint32_t(bucketHeads_.size()));
  }

  // Compares the variables that share a bucket, and leaves the buckets empty.
  void mergeIndistinguishable(const Vertex& newElement) {
    int bucketCount = 0;
    for (const int i : listOf(newElement)) {
      Vertex& variable = vertices_[i];
      if (variable.weight == 0) continue;
      const int bucket = usedBuckets_[bucketCount++] = variable.link;
      variable.link = std::exchange(bucketHeads_[bucket], i);
    }
    for (const int bucket : usedBuckets_.first(bucketCount)) {
      int i = std::exchange(bucketHeads_[bucket], kNoVertex);
      for (; i != kNoVertex && vertices_[i].link != kNoVertex; i = vertices_[i].link) {
        absorbLaterTwins(i);
      }
    }
  }

  // The first entry of every list here is the new element, and needs no comparing.
  void absorbLaterTwins(int i) {
    Vertex& variable = vertices_[i];
    const int32_t stamp = stamps_.take(1, vertices_);
    for (const int x : listOf(variable).subspan(1)) vertices_[x].mark = stamp;
    const auto isMarked = [&](int x) { return vertices_[x].mark == stamp; };

    for (int32_t* link = &variable.link; *link != kNoVertex;) {
      Vertex& other = vertices_[*link];
      if (other.length == variable.length && other.elementCount == variable.elementCount &&
          groups_[*link] == groups_[i] && std::ranges::all_of(listOf(other).subspan(1), isMarked)) {
        variable.weight += std::exchange(other.weight, 0);
        other.length = 0;
        other.elementCount = kMerged;
        *link = std::exchange(other.link, i);
      } else {
        link = &other.link;
      }
    }
  }

  // Gives the surviving variables of the new element their degrees, and drops the others from it.
  void relistVariables(Vertex& element) {
    const auto list = listOf(element);
    int kept = 0;
    for (const int i : list) {
      Vertex& variable = vertices_[i];
      if (variable.weight == 0) continue;
      variable.weight = -variable.weight;
      const int64_t bound = int64_t{variable.degree} + element.degree;
      variable.degree = int32_t(std::min<int64_t>(bound, remainingWeight_)) - variable.weight;
      candidates_.push(i, variable.degree);
      list[kept++] = i;
    }
    element.length = kept;
  }

  int supervariableOf(int i) {
    int root = i;
    while (vertices_[root].elementCount == kMerged) root = vertices_[root].link;
    while (i != root) i = std::exchange(vertices_[i].link, root);
    return root;
  }

  // Follows each placed variable by those merged into it, in decreasing order.
  void insertMergedVariables() {
    if (placedCount_ == tail_) return;
    const auto nextMember = bucketHeads_;  // All empty by now.
    for (int i = 0; i < int(vertices_.size()); ++i) {
      if (vertices_[i].elementCount != kMerged) continue;
      nextMember[i] = std::exchange(nextMember[supervariableOf(i)], i);
    }
    const auto placed = usedBuckets_.first(placedCount_);
    std::ranges::copy(order_.first(placedCount_), placed.begin());
    int position = 0;
    for (const int variable : placed) {
      for (int i = variable; i != kNoVertex; i = nextMember[i]) order_[position++] = i;
    }
  }

  ConstraintGroups groups_;
  std::span<int32_t> order_;
  std::span<Vertex> vertices_;
  DegreeLists candidates_;
  std::span<int32_t> bucketHeads_;
  std::span<int32_t> usedBuckets_;
  std::span<int32_t> pool_;
  Stamps stamps_;
  int64_t poolEnd_ = 0;
  int placedCount_ = 0;
  int tail_;  // Where the vertices that were set aside begin in the order.
  int32_t remainingWeight_;
  int32_t largestElement_ = 0;
};

}  // namespace
}  // namespace norv

using namespace norv;

void _NorvAMD(const int32_t* weights, const int32_t* constraints, int32_t* order, void* workspace,
              NorvMatrixStructure pattern) {
  const int n = pattern.columnCount;
  if (n < 1) return;
  const Weights vertexWeights(std::span(weights, weights ? n : 0));
  const int totalWeight = int(vertexWeights.total(n));
  const CheckedSize bytes = WorkspaceBytes(n, EntryCount(pattern), totalWeight);
  if (bytes.overflowed()) return;
  MinimumDegree(n, totalWeight, {constraints, n}, {order, size_t(n)}, {workspace, bytes.value()})
      .run(pattern, vertexWeights);
}

uint64_t _NorvAMDWorkspaceSize(int32_t n, int64_t entryCount, int32_t totalWeight) {
  return WorkspaceBytes(n, entryCount, totalWeight).value();
}

int _NorvAMDWorkspaceSizeWithOverflowCheck(int32_t n, int64_t entryCount, int64_t totalWeight,
                                           uint64_t* bytes) {
  const CheckedSize size = WorkspaceBytes(n, entryCount, totalWeight);
  if (!size.overflowed()) *bytes = size.value();
  return size.overflowed();
}
