// The siblings that have yet to be merged or to take their turn, in one list for each shape of
// front. A search merges the lists of the shapes that it has room for, and so passes over any
// number of other siblings at no cost.
#pragma once

#include "symbolic/lu/front_cost.h"

#include <algorithm>
#include <limits>
#include <span>
#include "symbolic/elimination_tree.h"

namespace norv {

class WaitingSiblings {
 public:
  struct Sibling {
    FrontShape shape;
    int32_t group;

    auto operator<=>(const Sibling&) const = default;
  };

  // Under a wide border, thousands of groups have room for a sibling that overlaps them, and seldom
  // find one: their searches would cost the square of their number. So the refusals of a search
  // beyond its first kPatience draw on an allowance for the whole analysis, which lasts about a
  // second. Once that is spent, searches end there.
  static constexpr int kPatience = 256;
  static constexpr int64_t kAllowance = 1 << 24;

  // Keeps using the array of `siblings`.
  WaitingSiblings(std::span<Sibling> siblings, int64_t& allowance, Carver work)
      : lists_(work.take<List>(siblings.size())),
        heap_(work.take<Cursor>(siblings.size())),
        allowance_(allowance) {
    std::ranges::sort(siblings);
    size_t count = 0;
    while (!siblings.empty()) {
      const auto end = std::ranges::upper_bound(siblings, siblings[0].shape, {}, &Sibling::shape);
      lists_[count++] = {siblings.begin(), end};
      siblings = {end, siblings.end()};
    }
    lists_ = lists_.first(count);
  }

  // Offers accept(group) the siblings before `limit` for which fits(shape) holds, the latest first.
  // Takes out the one that is accepted and returns it, or else kNoNode.
  template <typename Fits, typename Accept>
  int takeNearest(int limit, const Fits& fits, const Accept& accept) {
    auto heapEnd = heap_.begin();
    const auto pushBefore = [&](List& list, size_t end) {
      *heapEnd++ = {list[end - 1].group, end - 1, &list};
      std::ranges::push_heap(heap_.begin(), heapEnd, {}, &Cursor::group);
    };
    for (List& list : lists_) {
      const size_t end = std::ranges::lower_bound(list, limit, {}, &Sibling::group) - list.begin();
      if (end > 0 && fits(list[0].shape)) pushBefore(list, end);
    }

    for (int refusals = 0; heapEnd != heap_.begin(); ++refusals) {
      if (refusals >= kPatience && --allowance_ < 0) break;
      std::ranges::pop_heap(heap_.begin(), heapEnd, {}, &Cursor::group);
      const auto [group, place, list] = *--heapEnd;
      if (accept(group)) {
        *list = {list->begin(), std::shift_left(list->begin() + place, list->end(), 1)};
        return group;
      }
      if (place > 0) pushBefore(*list, place);
    }
    return kNoNode;
  }

  int takeLatest() {
    const auto any = [](auto) { return true; };
    return takeNearest(std::numeric_limits<int>::max(), any, any);
  }

 private:
  using List = std::span<Sibling>;  // By increasing group.

  struct Cursor {
    int32_t group;
    size_t place;
    List* list;
  };

  std::span<List> lists_;
  std::span<Cursor> heap_;
  int64_t& allowance_;
};

}  // namespace norv
