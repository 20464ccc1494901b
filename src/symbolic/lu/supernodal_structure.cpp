// A left-looking sweep over the pivots j, by the recurrences of Gilbert and Liu:
//
//   U(j) = (row j of A)    + U(p) beyond j, for each supernode p with j in L(p)
//   L(j) = (column j of A) + L(p) beyond j, for each supernode p with j in U(p)
//
// A p with a path to another such supernode adds nothing, and is left out. The newest supernode is
// *open*: j joins it if that adds no zeros or if the cost model prefers one front to two. Its sets
// then grow in place, so a pivot that joins costs only what it adds.

#include "symbolic/lu/supernodal_structure.h"

#include "symbolic/elimination_tree.h"
#include "symbolic/lu/front_cost.h"
#include "symbolic/lu/reduced_edges.h"
#include "symbolic/lu/structure_sets.h"

namespace norv {
namespace {

// All that concerns one of the two factors.
struct Factor {
  Factor(IndexLists triangle, std::span<int64_t> start, IndexRange range, AnalysisMemory& memory,
         Carver& work)
      : entries(triangle),
        sets(range, start, std::ssize(triangle.index), memory, work),
        edges(range.size(), memory, work),
        latestTarget(work.take<int32_t>(range.size())),
        holderBuffer(work.take<int32_t>(range.size())) {}

  void addSupernode(int s) {
    edges.addSupernode(s);
    latestTarget[s] = kNoNode;
  }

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
  Sweep(const SweepInput& input, LUSymbolicRecord& record, AnalysisMemory& memory, Carver work)
      : record_(record),
        memory_(memory),
        blockSize_(input.blockSize),
        deadEnds_(input.deadEnds),
        range_{record.middleBegin(), record.middleEnd()},
        lower_(input.triangles.lower, record.lowerStart, range_, memory, work),
        upper_(input.triangles.upper, record.upperStart, range_, memory, work),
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
    record_.lowerRowIndex = lower_.sets.detachMembers();
    record_.upperColumnIndex = upper_.sets.detachMembers();
    return memory_.assignCopy(record_.supernodeStart, start_.first(size_t(count) + 1));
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
      lower_.addSupernode(open_);
      upper_.addSupernode(open_);
      addStructureOf(j);
    }
    if (!deadEnds_.empty() && deadEnds_[j]) openDeadEnd(j);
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

  // A front with rows below its pivots may find every pivot too small beside them, and must then be
  // able to delay. An explicit zero that mirrors the first of those rows gives it a consumer.
  void openDeadEnd(int j) {
    // A lone scalar that takes and sends no update is as harmless as a singleton.
    if (blockSize_ == 1 && upper_.holders.empty() && upper_.sets.openSize() == 0) return;
    int32_t firstRow = range_.end;
    for (const int32_t row : lower_.sets.openMembers()) {
      if (row > j) firstRow = std::min(firstRow, row);
    }
    if (firstRow < range_.end) upper_.sets.add({&firstRow, 1});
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
  const std::span<const bool> deadEnds_;
  const IndexRange range_;
  Factor lower_;
  Factor upper_;
  std::span<int32_t> start_;
  int open_ = 0;
};

}  // namespace

bool BuildSupernodalLUStructure(const SweepInput& input, LUSymbolicRecord& record,
                                ContributionGraph& graph, AnalysisMemory& memory, Carver work) {
  if (!Sweep(input, record, memory, work).run(graph)) return false;
  return graph.replaceLists(record.supernodeCount) && graph.pruneAtConsumers(work);
}

}  // namespace norv
