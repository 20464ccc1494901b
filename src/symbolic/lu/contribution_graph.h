// Which supernodes send which part of their contribution block to which later ones.
//
// Write L(s) and U(s) for the rows and columns of the block of s. There is a *row edge* s -> t if
// L(s) meets the pivots of t; elimination then fills t with all of U(s) that lies beyond t. Column
// edges mirror that. The inclusions carry along paths of one kind, so the graph may leave out any
// edge that such a path implies.
//
// The first supernode that s reaches by both kinds of path holds all that is left of the block. It
// is the *whole-block consumer* of s: its parent in the unsymmetric elimination tree of Eisenstat
// and Liu. Only where a diagonal block is reducible has a supernode other than its last one none.
#pragma once

#include "core/carver.h"
#include "symbolic/lu/memory.h"
#include "symbolic/lu/record.h"

namespace norv {

inline LUContributionKind operator|(LUContributionKind a, LUContributionKind b) {
  return LUContributionKind(uint8_t(a) | uint8_t(b));
}

struct Contribution {
  int32_t source;
  int32_t target;
  LUContributionKind kind;

  bool includes(LUContributionKind slice) const { return (kind | slice) == kind; }
};

class ContributionGraph {
 public:
  // For at most `capacity` supernodes. Keeps 20 bytes for each in `storage`.
  ContributionGraph(int capacity, AnalysisMemory& memory, Carver& storage);

  // An edge is not seen until the lists are next rebuilt, so they can be read meanwhile.
  void add(Contribution edge) { added_.append(edge); }

  // Rebuilds the lists from the added edges, either alone or after those already listed. Edges
  // between the same two supernodes become one, in the place of the first, with both kinds.
  [[nodiscard]] bool replaceLists(int supernodeCount);
  [[nodiscard]] bool extendLists();

  // In the order in which the edges were added.
  std::span<const Contribution> sourcesOf(int t) const { return byTarget_[t]; }

  // By increasing target.
  std::span<const Contribution> targetsOf(int s) const { return bySource_[s]; }

  // Finds each whole-block consumer, drops the edges that go beyond it, and gives an edge that ends
  // there both kinds. What can be reached by each kind of path stays the same.
  [[nodiscard]] bool pruneAtConsumers(Carver work);

  // After pruning. The number of supernodes stands for none.
  int consumerOf(int s) const { return consumer_[s]; }

  // Copies the lists of sources into three fields of the record.
  [[nodiscard]] bool store(std::span<int64_t>& start, std::span<int32_t>& source,
                           std::span<LUContributionKind>& kind) const;

 private:
  struct EdgeLists {
    std::span<int64_t> start;
    GrowingArray<Contribution> edges;

    std::span<Contribution> operator[](int i) const {
      return edges.items().subspan(start[i], start[i + 1] - start[i]);
    }
  };

  void joinRepeatedEdges();
  void findConsumers(Carver work);

  AnalysisMemory& memory_;
  int supernodeCount_ = 0;
  GrowingArray<Contribution> added_;
  EdgeLists byTarget_;
  EdgeLists bySource_;
  std::span<int32_t> consumer_;
};

}  // namespace norv
