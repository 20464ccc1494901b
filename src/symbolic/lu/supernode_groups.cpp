/*
 * Decides which supernodes share a front by greedy merging, where a merge goes through only if the
 * estimated cost does not rise. Groups form a union-find forest whose roots also keep the merged
 * shape, its cost and the end of a linked member list. mergeIntoConsumers() climbs through the
 * supernodes and folds them into the front that takes their whole block; mergeSiblings() then
 * descends and joins groups under a common parent. That order matters: the first pass relies on
 * its targets still being representatives, and the second reads the joinedConsumer flags that the
 * first one sets.
 */
#include "symbolic/lu/supernode_groups.h"

#include "symbolic/elimination_tree.h"
#include "symbolic/lu/waiting_siblings.h"

namespace norv {

using enum LUContributionKind;

SupernodeGroups::SupernodeGroups(const LUSymbolicRecord& record, const ContributionGraph& graph,
                                 int blockSize, Carver& storage)
    : record_(record),
      graph_(graph),
      blockSize_(blockSize),
      nodes_(storage.take<Node>(record.supernodeCount)) {
  for (int s = 0; s < record.supernodeCount; ++s) {
    const FrontShape front = {record.width(s), int(record.lowerRows(s).size()),
                              int(record.upperColumns(s).size())};
    nodes_[s] = {s, kNoNode, s, front, EstimateFrontCost(blockSize, front), false};
  }
}

// Halves the path as it climbs: each node visited is linked to its grandparent, so even a lookup
// writes to nodes_.
int SupernodeGroups::groupOf(int s) {
  while (!isRepresentative(s)) s = nodes_[s].mergedInto = nodes_[nodes_[s].mergedInto].mergedInto;
  return s;
}

bool SupernodeGroups::hasRoomFor(int group, FrontShape sibling) const {
  const Node& kept = nodes_[group];
  // Full overlap gives the smallest front possible: 2 pivots with 5 rows and 3 pivots with 4 rows
  // make 5 pivots with 5 rows, not 9.
  const FrontShape merged = {kept.shape.pivots + sibling.pivots,
                             std::max(kept.shape.lowerRows, sibling.lowerRows),
                             std::max(kept.shape.upperColumns, sibling.upperColumns)};
  return EstimateFrontCost(blockSize_, merged) <=
         kept.cost + EstimateFrontCost(blockSize_, sibling);
}

// Both arguments must be representatives, since only theirs hold the shape, cost and list end of a
// whole group. Equal cost still merges.
bool SupernodeGroups::tryMerge(int group, int earlier, int extraRows, int extraColumns) {
  Node& kept = nodes_[group];
  Node& absorbed = nodes_[earlier];
  const FrontShape merged = {kept.shape.pivots + absorbed.shape.pivots,
                             kept.shape.lowerRows + extraRows,
                             kept.shape.upperColumns + extraColumns};
  const float cost = EstimateFrontCost(blockSize_, merged);
  if (cost > kept.cost + absorbed.cost) return false;

  absorbed.mergedInto = group;
  // Appends the whole list of `earlier`, which starts at its representative, so this takes
  // constant time.
  nodes_[kept.lastMember].nextMember = earlier;
  kept.lastMember = absorbed.lastMember;
  kept.shape = merged;
  kept.cost = cost;
  return true;
}

void SupernodeGroups::mergeIntoConsumers() {
  for (int s = 0; s < record_.supernodeCount; ++s) {
    const auto targets = graph_.targetsOf(s);
    // The target comes after s and has not had its turn, so it is still a representative. Chains
    // build up: if 0 joins 1 and 1 joins 2, group 2 lists 2, 1, 0.
    if (!targets.empty() && targets[0].kind == kWholeBlock)
      nodes_[s].joinedConsumer = tryMerge(targets[0].target, s, 0, 0);
  }
}

// Siblings are groups with the same first target, their parent. Parents are taken from the last
// down, so a group is a child just once, and its targets no longer move by then.
class SupernodeGroups::SiblingMerger {
 public:
  SiblingMerger(SupernodeGroups& groups, Carver& work)
      : groups_(groups),
        record_(groups.record_),
        graph_(groups.graph_),
        targetsLeft_(work.take<int32_t>(record_.supernodeCount)),
        children_(work.take<Child>(record_.supernodeCount)),
        rowHolder_(work.takeFilled<int32_t>(record_.middleEnd(), kNoNode)),
        columnHolder_(work.takeFilled<int32_t>(record_.middleEnd(), kNoNode)),
        sent_(work.takeFilled<Sent>(record_.supernodeCount, {})) {
    for (int s = 0; s < record_.supernodeCount; ++s)
      targetsLeft_[s] = int32_t(graph_.targetsOf(s).size());
  }

  // Only children that send their parent the same kind may merge.
  void mergeChildrenOf(int parent, Carver work) {
    const std::span<Child> children = collectChildren(parent);
    // Children are sorted by kind, then group, so each kind is one run, taken here from the back.
    for (auto end = children.end(); end - children.begin() > 1;) {
      const auto begin = std::ranges::lower_bound(children, end[-1].kind, {}, &Child::kind);
      mergeAmong({begin, end}, work);
      end = begin;
    }
  }

 private:
  struct Child {
    LUContributionKind kind;
    int32_t group;

    auto operator<=>(const Child&) const = default;
  };

  // What two siblings under comparison send to one group.
  struct Sent {
    LUContributionKind byFirst;
    LUContributionKind bySecond;
  };

  std::span<Child> collectChildren(int parent) {
    size_t count = 0;
    for (int member = parent; member != kNoNode; member = groups_.nextMember(member)) {
      for (const Contribution& edge : graph_.sourcesOf(member)) {
        // The count reaches 0 at the edge into the group of the first target, as all later targets
        // have had their turn as parents.
        if (groups_.joinedConsumer(edge.source) || --targetsLeft_[edge.source] > 0) continue;
        children_[count++] = {kindSent(edge.source, parent), edge.source};
      }
    }
    std::ranges::sort(children_.first(count));
    return children_.first(count);
  }

  // A child may reach several members of the parent group, so the kinds of all those edges are
  // combined.
  LUContributionKind kindSent(int child, int parent) {
    LUContributionKind kind = {};
    for (const Contribution& edge : graph_.targetsOf(child)) {
      if (groups_.groupOf(edge.target) == parent) kind = kind | edge.kind;
    }
    return kind;
  }

  // From the latest down, each sibling that is left absorbs what it can of the earlier ones.
  void mergeAmong(std::span<const Child> children, Carver work) {
    const auto siblings = work.take<WaitingSiblings::Sibling>(children.size());
    for (size_t i = 0; i < children.size(); ++i)
      siblings[i] = {groups_.shape(children[i].group), children[i].group};
    WaitingSiblings waiting(siblings, allowance_, work);

    for (int group; (group = waiting.takeLatest()) != kNoNode;) {
      const auto fits = [&](FrontShape shape) { return groups_.hasRoomFor(group, shape); };
      const auto absorbs = [&](int sibling) {
        // The run agrees only on what goes to the parent, so slices to other groups must be
        // compared as well.
        return (children[0].kind == kWholeBlock || sendAlike(group, sibling)) &&
               tryMerge(group, sibling);
      };
      markStructure(group, group);
      // Each search resumes below the sibling just absorbed. Those refused above it are not
      // offered to this group again, but stay waiting for their own turn.
      for (int limit = group; limit != kNoNode;) limit = waiting.takeNearest(limit, fits, absorbs);
    }
  }

  // Whether two siblings send the same kinds to the same groups.
  bool sendAlike(int first, int second) {
    const auto forEachTarget = [&](int s, const auto& visit) {
      for (const Contribution& edge : graph_.targetsOf(s))
        visit(sent_[groups_.groupOf(edge.target)], edge.kind);
    };
    forEachTarget(first, [](Sent& sent, auto kind) { sent.byFirst = sent.byFirst | kind; });
    forEachTarget(second, [](Sent& sent, auto kind) { sent.bySecond = sent.bySecond | kind; });

    bool alike = true;
    for (const int s : {first, second}) {
      // Both lists are walked, to catch a group that only one of them sends to. There is no early
      // exit, because every entry touched must be cleared; a second visit to one compares zeros.
      forEachTarget(s, [&](Sent& sent, auto) {
        alike &= sent.byFirst == sent.bySecond;
        sent = {};
      });
    }
    return alike;
  }

  bool tryMerge(int group, int sibling) {
    // If the group holds rows 10 and 12 and the sibling 12 and 15, only row 15 is new, and the
    // merged front has 3 rows.
    const auto countNew = [group](std::span<const int32_t> set, std::span<const int32_t> holder) {
      return int(std::ranges::count_if(set, [&](int x) { return holder[x] != group; }));
    };
    if (!groups_.tryMerge(group, sibling, countNew(record_.lowerRows(sibling), rowHolder_),
                          countNew(record_.upperColumns(sibling), columnHolder_))) {
      return false;
    }
    markStructure(sibling, group);
    return true;
  }

  void markStructure(int s, int group) {
    for (const int row : record_.lowerRows(s)) rowHolder_[row] = group;
    for (const int column : record_.upperColumns(s)) columnHolder_[column] = group;
  }

  SupernodeGroups& groups_;
  const LUSymbolicRecord& record_;
  const ContributionGraph& graph_;
  std::span<int32_t> targetsLeft_;  // Edges into groups that have not had their turn as a parent.
  std::span<Child> children_;
  // The last group to mark each row. Marks need no clearing between groups, since a stale one
  // names another group.
  std::span<int32_t> rowHolder_;
  std::span<int32_t> columnHolder_;
  std::span<Sent> sent_;  // All zero between comparisons.
  int64_t allowance_ = WaitingSiblings::kAllowance;
};

void SupernodeGroups::mergeSiblings(Carver work) {
  SiblingMerger merger(*this, work);
  for (int s = record_.supernodeCount - 1; s >= 0; --s) {
    // A group absorbed in its parent's turn is skipped here, as its sources were or will be
    // reached through the member list of its representative.
    if (isRepresentative(s)) merger.mergeChildrenOf(s, work);
  }
}

}  // namespace norv
