// A left-looking sweep over the pivots j, by the recurrences of Gilbert and Liu:
//
//   U(j) = (row j of A)    + U(p) beyond j, for each supernode p with j in L(p)
//   L(j) = (column j of A) + L(p) beyond j, for each supernode p with j in U(p)
//
// A p with a path to another such supernode adds nothing, and is left out. The newest supernode is
// *open*: j joins it if that adds no zeros or if the cost model prefers one front to two. Its sets
// then grow in place, so a pivot that joins costs only what it adds.

#include "symbolic/lu/supernodal_structure.h"

#include "symbolic/lu/front_cost.h"

#include <functional>

namespace norv {
namespace {

// The sets L(s), or the sets U(s). Closed ones are sorted, and each waits in a list at its first
// member that the sweep has not passed.
class StructureSets {
 public:
  StructureSets(PositionRange range, std::span<int64_t> start, AnalysisMemory& memory, Carver& work)
      : members_(memory),
        start_(start),
        unpassed_(work.take<int64_t>(range.size())),
        firstWaiting_(work.takeFilled<int32_t>(range.end, kNoNode)),
        nextWaiting_(work.take<int32_t>(range.size())),
        newestHolder_(work.takeFilled<int32_t>(range.end, kNoNode)),
        openMembers_(work.take<int32_t>(range.size())) {
    start_[0] = 0;
  }

  std::span<int32_t> closedMembers() const { return members_.items(); }

  // Visits the closed sets that hold j. One for which `visit` returns false is never seen again.
  template <typename Visit>
  void pass(int j, const Visit& visit) {
    for (int p = firstWaiting_[j]; p != kNoNode;) {
      const int next = nextWaiting_[p];
      if (visit(p)) waitFrom(p, unpassed_[p] + 1);
      p = next;
    }
  }

  bool openSetHolds(int x) const { return newestHolder_[x] == open_; }

  // The members of the open set, counting those that have since become its pivots.
  int openSize() const { return openSize_; }

  void add(std::span<const int32_t> members) {
    for (const int x : members) {
      if (std::exchange(newestHolder_[x], open_) != open_) openMembers_[openSize_++] = x;
    }
  }

  void addUnpassedOf(int p) {
    if (p != open_) add(members_.items().subspan(unpassed_[p], start_[p + 1] - unpassed_[p]));
  }

  // Closes the open set with the first `size` of its members, less those before j, and opens an
  // empty one. The sweep has passed j.
  [[nodiscard]] bool close(int size, int j) {
    const auto first = openMembers_.begin();
    const auto last = std::remove_if(first, first + size, [j](int x) { return x < j; });
    const int64_t begin = members_.size();
    if (!members_.resize(begin + (last - first))) return false;

    // The set began as a copy of a sorted one, which is often most of it.
    const auto unsorted = std::is_sorted_until(first, last);
    std::sort(unsorted, last);
    std::merge(first, unsorted, unsorted, last, members_.items().begin() + begin);

    start_[open_ + 1] = members_.size();
    waitFrom(open_, first != last && members_[begin] == j ? begin + 1 : begin);
    ++open_;
    openSize_ = 0;
    return true;
  }

 private:
  void waitFrom(int p, int64_t member) {
    unpassed_[p] = member;
    if (member < start_[p + 1]) nextWaiting_[p] = std::exchange(firstWaiting_[members_[member]], p);
  }

  GrowingArray<int32_t> members_;
  std::span<int64_t> start_;
  std::span<int64_t> unpassed_;
  std::span<int32_t> firstWaiting_;
  std::span<int32_t> nextWaiting_;
  std::span<int32_t> newestHolder_;
  std::span<int32_t> openMembers_;
  int open_ = 0;
  int openSize_ = 0;
};

// The row edges, or the column edges, without those that a path implied when they arose.
class ReducedEdges {
 public:
  ReducedEdges(int capacity, AnalysisMemory& memory, Carver& work)
      : links_(memory),
        newestLink_(work.takeFilled<int64_t>(capacity, kNoNode)),
        visits_(work.takeFilled<Visit>(capacity, {kNoNode, false})),
        path_(work.take<Step>(capacity)) {}

  void add(int source, int target) {
    if (links_.append({target, newestLink_[source]})) newestLink_[source] = links_.size() - 1;
  }

  // Sorts the candidates of pivot j, and returns those that have no path to another, the latest
  // first. The rest follow them in the array.
  std::span<int32_t> reduce(std::span<int32_t> candidates, int j) {
    if (candidates.size() < 2) return candidates;
    std::ranges::sort(candidates, std::greater());
    const int latest = candidates[0];
    size_t accepted = 0;
    for (int32_t& p : candidates) {
      const bool covered = reachesCandidate(p, latest, j);
      visits_[p] = {j, true};
      if (!covered) std::swap(p, candidates[accepted++]);
    }
    return candidates.first(accepted);
  }

  void exportTo(ContributionGraph& graph, int supernodeCount, LUContributionKind kind) const {
    for (int s = 0; s < supernodeCount; ++s) {
      for (int64_t e = newestLink_[s]; e != kNoNode; e = links_[e].next)
        graph.add({s, links_[e].target, kind});
    }
  }

 private:
  struct Link {
    int32_t target;
    int64_t next;
  };
  struct Visit {
    int32_t pivot;
    bool leadsToCandidate;
  };
  struct Step {
    int32_t supernode;
    int64_t link;
  };

  // Paths only ascend, so what one search learns holds for the earlier candidates too.
  bool reachesCandidate(int p, int latest, int j) {
    path_[0] = {p, newestLink_[p]};
    for (int depth = 0; depth >= 0;) {
      if (path_[depth].link == kNoNode) {
        --depth;
        continue;
      }
      const auto [t, next] = links_[path_[depth].link];
      path_[depth].link = next;
      if (t > latest) continue;
      if (visits_[t].pivot != j) {
        visits_[t] = {j, false};
        path_[++depth] = {t, newestLink_[t]};
      } else if (visits_[t].leadsToCandidate) {
        for (const Step& step : path_.first(depth + 1)) visits_[step.supernode] = {j, true};
        return true;
      }
    }
    return false;
  }

  GrowingArray<Link> links_;
  std::span<int64_t> newestLink_;
  std::span<Visit> visits_;
  std::span<Step> path_;
};

// All that concerns one of the two factors.
struct Factor {
  Factor(IndexLists triangle, std::span<int64_t> start, PositionRange range, AnalysisMemory& memory,
         Carver& work)
      : entries(triangle),
        sets(range, start, memory, work),
        edges(range.size(), memory, work),
        latestTarget(work.takeFilled<int32_t>(range.size(), kNoNode)),
        holderBuffer(work.take<int32_t>(range.size())) {}

  IndexLists entries;
  StructureSets sets;
  ReducedEdges edges;
  std::span<int32_t> latestTarget;  // The latest supernode whose pivots the set of each one met.
  std::span<int32_t> holderBuffer;
  std::span<int32_t> holders = {};  // The supernodes whose sets hold the current pivot.
  std::span<int32_t> sources = {};  // Those of them that matter.
};

class Sweep {
 public:
  Sweep(const TrianglePatterns& triangles, int blockSize, LUSymbolicRecord& record,
        AnalysisMemory& memory, Carver work)
      : record_(record),
        memory_(memory),
        blockSize_(blockSize),
        range_{record.middleBegin(), record.middleEnd()},
        lower_(triangles.lower, record.lowerStart, range_, memory, work),
        upper_(triangles.upper, record.upperStart, range_, memory, work),
        start_(work.take<int32_t>(CheckedSize(range_.size()) + 1)) {}

  bool run(ContributionGraph& graph) {
    start_[0] = range_.begin;
    for (int j = range_.begin; j < range_.end; ++j) {
      if (!addPivot(j)) return false;
    }
    if (range_.size() > 0 && !close(openSizes(), range_.end)) return false;

    const int count = record_.supernodeCount = open_;
    lower_.edges.exportTo(graph, count, LUContributionKind::kRowSlice);
    upper_.edges.exportTo(graph, count, LUContributionKind::kColumnSlice);
    return memory_.assignCopy(record_.supernodeStart, start_.first(size_t(count) + 1)) &&
           memory_.assignCopy(record_.lowerRowIndex, lower_.sets.closedMembers()) &&
           memory_.assignCopy(record_.upperColumnIndex, upper_.sets.closedMembers());
  }

 private:
  struct SetSizes {
    int lower;
    int upper;
  };

  SetSizes openSizes() const { return {lower_.sets.openSize(), upper_.sets.openSize()}; }

  bool addPivot(int j) {
    findSources(lower_, j);
    findSources(upper_, j);
    const SetSizes before = openSizes();
    if (!tryToJoin(before, j)) {
      if (j > range_.begin && !close(before, j)) return false;
      addStructureOf(j);
    }
    linkSources(lower_);
    linkSources(upper_);
    return true;
  }

  void findSources(Factor& factor, int j) {
    size_t count = 0;
    factor.sets.pass(j, [&](int p) {
      // A supernode that both sets of p have met holds all the rest of them, and stands in for p.
      const int target = lower_.latestTarget[p];
      if (target != kNoNode && target == upper_.latestTarget[p]) return false;
      factor.holderBuffer[count++] = p;
      return true;
    });
    if (factor.sets.openSetHolds(j)) factor.holderBuffer[count++] = open_;
    factor.holders = factor.holderBuffer.first(count);
    factor.sources = factor.edges.reduce(factor.holders, j);
  }

  void addStructureOf(int j) {
    for (const int p : upper_.sources) lower_.sets.addUnpassedOf(p);
    for (const int p : lower_.sources) upper_.sets.addUnpassedOf(p);
    lower_.sets.add(lower_.entries[j]);
    upper_.sets.add(upper_.entries[j]);
  }

  // If j is in both open sets, its own sets are those, less j, and whatever it adds to them.
  bool tryToJoin(SetSizes before, int j) {
    if (!lower_.sets.openSetHolds(j) || !upper_.sets.openSetHolds(j)) return false;
    addStructureOf(j);
    const SetSizes after = openSizes();
    if (after.lower == before.lower && after.upper == before.upper) return true;
    if (record_.options.flags & NorvFlagNoAmalgamation) return false;

    // Every pivot of the open supernode but its first is still counted in both sets.
    const int width = j - start_[open_];
    const FrontShape open = {width, before.lower - (width - 1), before.upper - (width - 1)};
    const FrontShape alone = {1, after.lower - width, after.upper - width};
    const FrontShape joined = {width + 1, alone.lowerRows, alone.upperColumns};
    return EstimateFrontCost(blockSize_, alone) + EstimateFrontCost(blockSize_, open) >
           EstimateFrontCost(blockSize_, joined);
  }

  bool close(SetSizes sizes, int j) {
    start_[++open_] = j;
    return lower_.sets.close(sizes.lower, j) && upper_.sets.close(sizes.upper, j);
  }

  void linkSources(Factor& factor) {
    for (const int p : factor.sources) {
      if (p != open_) factor.edges.add(p, open_);
    }
    for (const int p : factor.holders) {
      if (p != open_) factor.latestTarget[p] = open_;
    }
  }

  LUSymbolicRecord& record_;
  AnalysisMemory& memory_;
  const int blockSize_;
  const PositionRange range_;
  Factor lower_;
  Factor upper_;
  std::span<int32_t> start_;
  int open_ = 0;
};

}  // namespace

bool BuildSupernodalLUStructure(const TrianglePatterns& triangles, int blockSize,
                                LUSymbolicRecord& record, ContributionGraph& graph,
                                AnalysisMemory& memory, Carver work) {
  if (!Sweep(triangles, blockSize, record, memory, work).run(graph)) return false;
  return graph.replaceLists(record.supernodeCount) && graph.pruneAtConsumers(work);
}

}  // namespace norv
