// The choice of the supernodes that amalgamation merges.
//
// A group goes by the number of its latest member, its *representative*. Each merge moves a group
// up only as far as the first of its targets, so representatives stay in a topological order, and
// it joins only groups whose targets all hold both, so no other front has to grow.
#pragma once

#include "symbolic/lu/contribution_graph.h"
#include "symbolic/lu/front_cost.h"

namespace norv {

class SupernodeGroups {
 public:
  // Every supernode starts as a group of its own.
  SupernodeGroups(const LUSymbolicRecord& record, const ContributionGraph& graph, int blockSize,
                  Carver& storage);

  void mergeIntoConsumers();
  void mergeSiblings(Carver work);

  int groupOf(int s);

  // The members of a group follow its representative in the order in which they were absorbed. The
  // list ends in kNoNode.
  int nextMember(int s) const { return nodes_[s].nextMember; }

  // Whether s went into its consumer, whose front already held its rows and columns.
  bool joinedConsumer(int s) const { return nodes_[s].joinedConsumer; }

  FrontShape shape(int group) const { return nodes_[group].shape; }

 private:
  class SiblingMerger;

  struct Node {
    int32_t mergedInto;  // Itself for a representative.
    int32_t nextMember;
    int32_t lastMember;
    FrontShape shape;
    float cost;
    bool joinedConsumer;
  };

  bool isRepresentative(int s) const { return nodes_[s].mergedInto == s; }

  // Whether a sibling of this shape would be worth merging if the two overlapped all they could.
  bool hasRoomFor(int group, FrontShape sibling) const;

  // Merges `earlier` into `group`, adding so many rows and columns, unless that would cost more.
  bool tryMerge(int group, int earlier, int extraRows, int extraColumns);

  const LUSymbolicRecord& record_;
  const ContributionGraph& graph_;
  const int blockSize_;
  std::span<Node> nodes_;
};

}  // namespace norv
