// The row edges, or the column edges, between the supernodes that a sweep has formed so far. An
// edge that a path implies is not worth adding: this is a transitive reduction, made as the graph
// grows.
#pragma once

#include "symbolic/lu/contribution_graph.h"

namespace norv {

class ReducedEdges {
 public:
  // For at most `capacity` supernodes. Keeps 36 bytes for each in `storage`.
  ReducedEdges(int capacity, AnalysisMemory& memory, Carver& storage);

  // Reorders the supernodes that could send something to pivot j, and returns the first part of
  // them: those without a path to another, the latest first.
  std::span<int32_t> reduce(std::span<int32_t> candidates, int j);

  void addSupernode(int s);
  void add(int source, int target);
  void exportTo(ContributionGraph& graph, int supernodeCount, LUContributionKind kind) const;

 private:
  struct Link {
    int32_t target;
    int64_t next;
  };

  struct Visit {
    int32_t pivot;     // Whose search came by last.
    int32_t shortcut;  // Where the last successful one ended. It spares the next a long chain.
    bool leadsToCandidate;
  };

  struct Step {
    int32_t supernode;
    int32_t shortcut;  // Tried first.
    int64_t link;
  };

  int nextTarget(Step& step) const;
  bool reachesCandidate(int p, int latest, int j);

  GrowingArray<Link> links_;
  std::span<int64_t> newestLink_;
  std::span<Visit> visits_;
  std::span<Step> path_;
};

}  // namespace norv
