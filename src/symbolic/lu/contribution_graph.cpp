#include "symbolic/lu/contribution_graph.h"

#include <functional>
#include <initializer_list>
#include "symbolic/counting_sort.h"

namespace norv {
namespace {

using enum LUContributionKind;

// Groups the edges of several arrays by one of their ends, keeping their order.
bool GroupEdges(std::initializer_list<std::span<const Contribution>> parts,
                int32_t Contribution::*end, std::span<int64_t> start,
                GrowingArray<Contribution>& grouped) {
  CountingSort sort(start);
  for (const auto part : parts) {
    for (const Contribution& edge : part) sort.count(edge.*end);
  }
  grouped.truncate(0);
  if (!grouped.resize(sort.finishCounting())) return false;
  for (const auto part : parts) {
    for (const Contribution& edge : part) grouped[sort.place(edge.*end)] = edge;
  }
  return true;
}

}  // namespace

ContributionGraph::ContributionGraph(int capacity, AnalysisMemory& memory, Carver& storage)
    : memory_(memory),
      added_(memory, 2 * int64_t{capacity}),
      byTarget_{storage.take<int64_t>(CheckedSize(capacity) + 2), {memory, 0}},
      bySource_{storage.take<int64_t>(CheckedSize(capacity) + 2), {memory, 0}},
      consumer_(storage.take<int32_t>(capacity)) {}

bool ContributionGraph::replaceLists(int supernodeCount) {
  supernodeCount_ = supernodeCount;
  byTarget_.edges.truncate(0);
  return extendLists();
}

bool ContributionGraph::extendLists() {
  const size_t starts = size_t(supernodeCount_) + 2;
  // The lists by source are rebuilt last, and until then lend their arrays.
  if (memory_.failed() ||
      !GroupEdges({byTarget_.edges.items(), added_.items()}, &Contribution::target,
                  byTarget_.start.first(starts), bySource_.edges) ||
      !byTarget_.edges.resize(bySource_.edges.size())) {
    return false;
  }
  added_.truncate(0);
  joinRepeatedEdges();
  return GroupEdges({byTarget_.edges.items()}, &Contribution::source, bySource_.start.first(starts),
                    bySource_.edges);
}

// Copies the edges, grouped by target, back from the arrays that were lent.
void ContributionGraph::joinRepeatedEdges() {
  const auto latestEdgeFrom = bySource_.start.first(supernodeCount_);
  std::ranges::fill(latestEdgeFrom, -1);
  int64_t read = 0;
  int64_t kept = 0;
  for (int t = 0; t < supernodeCount_; ++t) {
    for (; read < byTarget_.start[t + 1]; ++read) {
      const Contribution edge = bySource_.edges[read];
      int64_t& latest = latestEdgeFrom[edge.source];
      if (latest >= byTarget_.start[t]) {
        byTarget_.edges[latest].kind = byTarget_.edges[latest].kind | edge.kind;
      } else {
        latest = kept++;
        byTarget_.edges[latest] = edge;
      }
    }
    byTarget_.start[t + 1] = kept;
  }
  byTarget_.edges.truncate(kept);
}

// A row target x and a column target y of s close a cycle through s as soon as they are strongly
// connected themselves, which is at their lowest common ancestor. So, with the tree above s known,
// its consumer is where climbs from the two kinds of target first meet.
void ContributionGraph::findConsumers(Carver work) {
  struct Arrival {
    int32_t source;
    LUContributionKind kind;
  };
  const auto arrivals = work.takeFilled<Arrival>(supernodeCount_, {-1, kRowSlice});
  const auto heap = work.take<int32_t>(supernodeCount_);

  for (int s = supernodeCount_ - 1; s >= 0; --s) {
    auto heapEnd = heap.begin();
    const auto arriveAt = [&](int t, LUContributionKind kind) {
      if (arrivals[t].source != s) {
        arrivals[t] = {s, kind};
        *heapEnd++ = t;
        std::push_heap(heap.begin(), heapEnd, std::greater());
      }
      arrivals[t].kind = arrivals[t].kind | kind;
    };
    for (const Contribution& edge : targetsOf(s)) arriveAt(edge.target, edge.kind);

    while (heapEnd - heap.begin() > 1 && arrivals[heap[0]].kind != kWholeBlock) {
      std::pop_heap(heap.begin(), heapEnd, std::greater());
      const int t = *--heapEnd;
      if (consumer_[t] < supernodeCount_) arriveAt(consumer_[t], arrivals[t].kind);
    }
    const bool met = heapEnd != heap.begin() && arrivals[heap[0]].kind == kWholeBlock;
    consumer_[s] = met ? heap[0] : supernodeCount_;
  }
}

bool ContributionGraph::pruneAtConsumers(Carver work) {
  findConsumers(work);
  bool changed = false;
  int64_t kept = 0;
  for (Contribution edge : byTarget_.edges.items()) {
    if (edge.target == consumer_[edge.source])
      changed |= std::exchange(edge.kind, kWholeBlock) != kWholeBlock;
    if (edge.target <= consumer_[edge.source]) byTarget_.edges[kept++] = edge;
  }
  changed |= kept < byTarget_.edges.size();
  byTarget_.edges.truncate(kept);
  return !changed || extendLists();
}

bool ContributionGraph::store(std::span<int64_t>& start, std::span<int32_t>& source,
                              std::span<LUContributionKind>& kind) const {
  const auto edges = byTarget_.edges.items();
  if (!memory_.assignCopy(start, byTarget_.start.first(size_t(supernodeCount_) + 1)) ||
      !memory_.assign(source, edges.size()) || !memory_.assign(kind, edges.size())) {
    return false;
  }
  std::ranges::transform(edges, source.begin(), &Contribution::source);
  std::ranges::transform(edges, kind.begin(), &Contribution::kind);
  return true;
}

}  // namespace norv
