// The candidates for the next pivot of a minimum-degree ordering: one doubly linked list for each
// degree. Ties go to the vertex that was listed last.
#pragma once

#include "core/carver.h"
#include "symbolic/ordering/constraint_groups.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

namespace norv {

inline constexpr int32_t kNoVertex = -1;

class DegreeLists {
 public:
  // For degrees below `degreeLimit`. Takes 8(n + 1) + 4 degreeLimit bytes.
  DegreeLists(int n, int degreeLimit, ConstraintGroups groups, Carver& workspace)
      : links_(workspace.take<Link>(CheckedSize(n) + 1)),
        heads_(workspace.takeFilled(degreeLimit, kNoVertex)),
        groups_(groups) {}

  void push(int vertex, int degree) {
    const int next = heads_[degree];
    linkOf(vertex) = {next, ~degree};
    linkOf(next).previous = vertex;
    heads_[degree] = vertex;
    lowestDegree_ = std::min(lowestDegree_, degree);
  }

  void remove(int vertex) {
    const auto [next, previous] = linkOf(vertex);
    linkOf(next).previous = previous;
    (previous < 0 ? heads_[~previous] : linkOf(previous).next) = next;
  }

  // Takes out a vertex of least degree in the lowest group. There must be one.
  int popPivot() {
    while (heads_[lowestDegree_] == kNoVertex) ++lowestDegree_;
    const int pivot = groups_.given() ? findInLowestGroup() : heads_[lowestDegree_];
    remove(pivot);
    return pivot;
  }

 private:
  struct Link {
    int32_t next;
    int32_t previous;  // At the head of a list, the complement of its degree.
  };

  // kNoVertex has a link too, so that the end of a list is no special case.
  Link& linkOf(int vertex) { return links_[vertex - int64_t{kNoVertex}]; }

  int findInLowestGroup() {
    int best = heads_[lowestDegree_];
    for (const int head : heads_.subspan(lowestDegree_)) {
      for (int vertex = head; vertex != kNoVertex; vertex = linkOf(vertex).next) {
        if (groups_[vertex] == currentGroup_) return vertex;
        if (groups_[vertex] < groups_[best]) best = vertex;
      }
    }
    currentGroup_ = groups_[best];
    return best;
  }

  std::span<Link> links_;
  std::span<int32_t> heads_;
  ConstraintGroups groups_;
  int lowestDegree_ = std::numeric_limits<int>::max();          // The lists below it are empty.
  int32_t currentGroup_ = std::numeric_limits<int32_t>::min();  // The groups below it are done.
};

}  // namespace norv
