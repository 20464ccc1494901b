// A caller may put the vertices of a minimum-degree ordering into groups, to be ordered one group
// after another.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace norv {

// Without constraints, all vertices are in one group.
class ConstraintGroups {
 public:
  ConstraintGroups(const int32_t* constraints, int n) : groups_(constraints, constraints ? n : 0) {}

  bool given() const { return !groups_.empty(); }
  int32_t operator[](int vertex) const { return given() ? groups_[vertex] : 0; }
  int32_t lowest() const { return given() ? std::ranges::min(groups_) : 0; }

  // `order` holds the eliminated vertices, group by group, and from `tail` on those that were set
  // aside, in decreasing order. Moves each of the latter to the end of its group.
  void placeSetAside(std::span<int32_t> order, int tail, std::span<int32_t> scratch) const {
    if (!given()) return;
    const auto setAside = order.subspan(tail);
    std::ranges::sort(setAside, [&](int a, int b) {
      return groups_[a] != groups_[b] ? groups_[a] < groups_[b] : a > b;
    });
    std::ranges::merge(order.first(tail), setAside, scratch.begin(),
                       [&](int a, int b) { return groups_[a] < groups_[b]; });
    std::ranges::copy(scratch.first(order.size()), order.begin());
  }

 private:
  std::span<const int32_t> groups_;
};

}  // namespace norv
