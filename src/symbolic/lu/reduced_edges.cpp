/*
 * Keeps the targets of each supernode as a linked list in one growing pool, and searches these
 * lists depth first to drop candidates from which a path leads to another. The searches for one
 * pivot share their marks, which are stamped with j and so need no clearing before the next. A
 * supernode has to pass through addSupernode first, which gives its slots their initial values.
 */
#include "symbolic/lu/reduced_edges.h"

#include "symbolic/elimination_tree.h"

#include <functional>

namespace norv {

ReducedEdges::ReducedEdges(int capacity, AnalysisMemory& memory, Carver& storage)
    : links_(memory, capacity),
      newestLink_(storage.take<int64_t>(capacity)),
      visits_(storage.take<Visit>(capacity)),
      path_(storage.take<Step>(capacity)) {}

void ReducedEdges::addSupernode(int s) {
  newestLink_[s] = kNoNode;
  visits_[s] = {kNoNode, kNoNode, false};
}

void ReducedEdges::add(int source, int target) {
  // If the pool cannot grow, the list keeps its old head and stays valid.
  if (links_.append({target, newestLink_[source]})) newestLink_[source] = links_.size() - 1;
}

std::span<int32_t> ReducedEdges::reduce(std::span<int32_t> candidates, int j) {
  if (candidates.size() < 2) return candidates;
  std::ranges::sort(candidates, std::greater());
  const int latest = candidates[0];
  size_t accepted = 0;
  for (int32_t& p : candidates) {
    const bool covered = reachesCandidate(p, latest, j);
    visits_[p] = {j, visits_[p].shortcut, true};
    // If 5 to 7 is the only edge, candidates 7, 5, 2 become 7, 2, 5, and the first two are
    // returned.
    if (!covered) std::swap(p, candidates[accepted++]);
  }
  return candidates.first(accepted);
}

int ReducedEdges::nextTarget(Step& step) const {
  if (step.shortcut != kNoNode) return std::exchange(step.shortcut, kNoNode);
  if (step.link == kNoNode) return kNoNode;
  const Link link = links_[step.link];
  step.link = link.next;
  return link.target;
}

// Paths only ascend, so what one search learns holds for the earlier candidates too.
bool ReducedEdges::reachesCandidate(int p, int latest, int j) {
  size_t depth = 0;
  const auto enter = [&](int s) {
    visits_[s] = {j, visits_[s].shortcut, false};
    path_[depth++] = {s, visits_[s].shortcut, newestLink_[s]};
  };
  enter(p);
  while (depth > 0) {
    const int t = nextTarget(path_[depth - 1]);
    // Nothing beyond the latest candidate can lead back to one.
    if (t > latest) continue;
    if (t == kNoNode) {
      --depth;
    } else if (visits_[t].pivot != j) {
      enter(t);
    } else if (visits_[t].leadsToCandidate) {
      // Links are never removed, so t stays reachable from all of these and serves as their
      // shortcut for later pivots too.
      for (const Step& taken : path_.first(depth)) visits_[taken.supernode] = {j, t, true};
      return true;
    }
  }
  return false;
}

void ReducedEdges::exportTo(ContributionGraph& graph, int supernodeCount,
                            LUContributionKind kind) const {
  for (int s = 0; s < supernodeCount; ++s) {
    for (int64_t e = newestLink_[s]; e != kNoNode; e = links_[e].next)
      graph.add({s, links_[e].target, kind});
  }
}

}  // namespace norv
