/*
 * Supernodes are first put into groups, the groups are listed in a postorder of the contribution
 * graph, and the record is then rewritten so that each group is one supernode. SupernodeGroups
 * holds the decisions, PostorderGroups() turns them into an order, and Renumbering turns the order
 * into maps from old to new numbers that the rewriting steps share. The maps must be complete
 * before the record changes, because they are derived from its old supernode limits and count.
 */
#include "symbolic/lu/amalgamation.h"

#include "symbolic/elimination_tree.h"
#include "symbolic/lu/supernode_groups.h"

namespace norv {
namespace {

// The groups, each after all that send it something: depth first from those that send nothing.
std::span<int32_t> PostorderGroups(SupernodeGroups& groups, const ContributionGraph& graph,
                                   int supernodeCount, Carver& storage) {
  struct Step {
    int32_t group;
    int32_t member;
    uint32_t scanned;
  };
  const auto order = storage.take<int32_t>(supernodeCount);
  // Carved from a copy, so that this space is free again on return while the order stays taken.
  Carver work = storage;
  const auto visited = work.takeFilled<bool>(supernodeCount, false);
  const auto path = work.take<Step>(supernodeCount);

  size_t count = 0;
  for (int root = 0; root < supernodeCount; ++root) {
    if (!graph.targetsOf(root).empty()) continue;
    visited[root] = true;
    path[0] = {root, root, 0};
    for (int depth = 0; depth >= 0;) {
      Step& step = path[depth];
      // The group is listed only when the sources of its last member are done: if it scans groups
      // 2 and 3 in turn, which receive nothing, the order is 2, 3 and then the group.
      if (step.member == kNoNode) {
        order[count++] = step.group;
        --depth;
      } else if (const auto sources = graph.sourcesOf(step.member); step.scanned < sources.size()) {
        // Sources are looked up as groups, so an edge within the group meets its own mark and is
        // passed over. A group enters the path here at most once, which keeps the depth within the
        // array.
        const int group = groups.groupOf(sources[step.scanned++].source);
        if (!std::exchange(visited[group], true)) path[++depth] = {group, group, 0};
      } else {
        step = {step.group, groups.nextMember(step.member), 0};
      }
    }
  }
  return order.first(count);
}

// Makes a supernode of each group.
class Renumbering {
 public:
  Renumbering(const SupernodeGroups& groups, std::span<const int32_t> order,
              const LUSymbolicRecord& record, Carver& storage)
      : groups_(groups),
        order_(order),
        base_(record.middleBegin()),
        newSupernode_(storage.take<int32_t>(record.supernodeCount)),
        newPlace_(storage.take<int32_t>(record.middleCount())),
        start_(storage.take<int32_t>(order.size() + 1)) {
    // With supernodes 0, 1 and 2 at positions 10 to 11, 12, and 13 to 14, and the groups {1} and
    // {0, 2} in that order, newPlace_ becomes 1, 2, 0, 3, 4 and start_ becomes 10, 11, 15.
    int place = 0;
    start_[0] = base_;
    for (int t = 0; t < count(); ++t) {
      for (int s = order[t]; s != kNoNode; s = groups.nextMember(s)) {
        newSupernode_[s] = t;
        for (int p = record.supernodeStart[s]; p < record.supernodeStart[s + 1]; ++p)
          newPlace_[p - base_] = place++;
      }
      start_[t + 1] = base_ + place;
    }
  }

  int count() const { return int(order_.size()); }
  std::span<int32_t> supernodeStart() const { return start_; }
  std::span<const int32_t> newPlace() const { return newPlace_; }

  // Replaces the L or the U structures, whose new lengths are the given field of a group's shape.
  bool rewriteSets(std::span<int64_t> start, std::span<int32_t>& index, int FrontShape::*length,
                   AnalysisMemory& memory, Carver work) const {
    const IndexLists before = {start, index};
    const auto newStart = work.take<int64_t>(order_.size() + 1);
    newStart[0] = 0;
    // The lengths come from the shapes, so the new array can be allocated at its exact size before
    // any list is merged.
    for (int t = 0; t < count(); ++t)
      newStart[t + 1] = newStart[t] + groups_.shape(order_[t]).*length;

    std::span<int32_t> newIndex;
    if (!memory.assign(newIndex, newStart.back())) return false;
    const auto listedFor = work.takeFilled<int32_t>(newPlace_.size(), kNoNode);
    int64_t next = 0;
    for (int t = 0; t < count(); ++t) {
      for (int s = order_[t]; s != kNoNode; s = groups_.nextMember(s)) {
        // Such a member adds nothing of its own: the length in the shape must be met without it,
        // which the assertion below checks.
        if (groups_.joinedConsumer(s)) continue;
        for (const int position : before[s]) {
          const int place = newPlace_[position - base_];
          if (std::exchange(listedFor[place], t) != t) newIndex[next++] = base_ + place;
        }
      }
      assert(next == newStart[t + 1]);
    }
    // Only now, since the loop above still reads the old lists through the same array.
    std::ranges::copy(newStart, start.begin());
    memory.release(std::exchange(index, newIndex));
    return true;
  }

  bool rewriteEdges(ContributionGraph& graph) const {
    for (int t = 0; t < count(); ++t) {
      for (int s = order_[t]; s != kNoNode; s = groups_.nextMember(s)) {
        // Edges within a group vanish. The lists are still read by old numbers here, so they are
        // replaced only after the last edge is added.
        for (const Contribution& edge : graph.sourcesOf(s)) {
          if (const int source = newSupernode_[edge.source]; source != t)
            graph.add({source, t, edge.kind});
        }
      }
    }
    return graph.replaceLists(count());
  }

 private:
  const SupernodeGroups& groups_;
  std::span<const int32_t> order_;
  int base_;
  std::span<int32_t> newSupernode_;
  std::span<int32_t> newPlace_;  // Both index and value count from the first supernode's position.
  std::span<int32_t> start_;
};

}  // namespace

bool AmalgamateLUSupernodes(const PermutedPattern& pattern, int blockSize, LUSymbolicRecord& record,
                            ContributionGraph& graph, AnalysisMemory& memory, Carver work) {
  SupernodeGroups groups(record, graph, blockSize, work);
  groups.mergeIntoConsumers();
  groups.mergeSiblings(work);

  const auto order = PostorderGroups(groups, graph, record.supernodeCount, work);
  const Renumbering renumbering(groups, order, record, work);
  pattern.permutePivots({record.middleBegin(), record.middleEnd()}, renumbering.newPlace(), work);
  record.supernodeCount = renumbering.count();
  return memory.assignCopy(record.supernodeStart, renumbering.supernodeStart()) &&
         renumbering.rewriteSets(record.lowerStart, record.lowerRowIndex, &FrontShape::lowerRows,
                                 memory, work) &&
         renumbering.rewriteSets(record.upperStart, record.upperColumnIndex,
                                 &FrontShape::upperColumns, memory, work) &&
         renumbering.rewriteEdges(graph) && graph.pruneAtConsumers(work) &&
         graph.store(record.sourceListStart, record.sourceSupernode, record.sourceKind);
}

}  // namespace norv
