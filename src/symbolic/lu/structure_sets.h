// The sets L(s), or the sets U(s), while a sweep over the pivots builds them.
//
// The newest set is open: an unsorted list, with a mark on each member. Closed ones are sorted, and
// each waits in a list at its first member that the sweep has not passed.
#pragma once

#include "core/carver.h"
#include "core/index_range.h"
#include "symbolic/elimination_tree.h"
#include "symbolic/lu/memory.h"

namespace norv {

class StructureSets {
 public:
  StructureSets(IndexRange range, std::span<int64_t> start, int64_t entryCount,
                AnalysisMemory& memory, Carver& work)
      : members_(memory, 2 * entryCount),
        start_(start),
        unpassed_(work.take<int64_t>(range.size())),
        firstWaiting_(work.takeFilled<int32_t>(range.end, kNoNode)),
        nextWaiting_(work.take<int32_t>(range.size())),
        newestHolder_(work.takeFilled<int32_t>(range.end, kNoNode)),
        openMembers_(work.take<int32_t>(range.size())) {
    start_[0] = 0;
  }

  std::span<int32_t> detachMembers() { return members_.detach(); }

  // Visits the closed sets that hold j. One for which `visit` returns false is never seen again.
  template <typename Visit>
  void pass(int j, const Visit& visit) {
    for (int p = firstWaiting_[j]; p != kNoNode;) {
      const int next = nextWaiting_[p];
      if (visit(p)) waitFrom(p, unpassed_[p] + 1);
      p = next;
    }
  }

  bool openSetHolds(int x) const { return newestHolder_[x] == open_; }

  // The members of the open set, counting those that have since become its pivots.
  std::span<const int32_t> openMembers() const { return openMembers_.first(openSize_); }
  int openSize() const { return openSize_; }

  void add(std::span<const int32_t> members) {
    for (const int x : members) {
      if (std::exchange(newestHolder_[x], open_) != open_) openMembers_[openSize_++] = x;
    }
  }

  void addUnpassedOf(int p) {
    if (p != open_) add(members_.items().subspan(unpassed_[p], start_[p + 1] - unpassed_[p]));
  }

  // Closes the open set with the first `size` of its members, less those before j, and opens an
  // empty one. The sweep has passed j.
  [[nodiscard]] bool close(int size, int j) {
    const auto first = openMembers_.begin();
    const auto last = std::remove_if(first, first + size, [j](int x) { return x < j; });
    const int64_t begin = members_.size();
    if (!members_.resize(begin + (last - first))) return false;

    // The set began as a copy of a sorted one, which is often most of it.
    const auto unsorted = std::is_sorted_until(first, last);
    std::sort(unsorted, last);
    std::merge(first, unsorted, unsorted, last, members_.items().begin() + begin);

    start_[open_ + 1] = members_.size();
    waitFrom(open_, first != last && members_[begin] == j ? begin + 1 : begin);
    ++open_;
    openSize_ = 0;
    return true;
  }

 private:
  void waitFrom(int p, int64_t member) {
    unpassed_[p] = member;
    if (member < start_[p + 1]) nextWaiting_[p] = std::exchange(firstWaiting_[members_[member]], p);
  }

  GrowingArray<int32_t> members_;
  std::span<int64_t> start_;
  std::span<int64_t> unpassed_;
  std::span<int32_t> firstWaiting_;
  std::span<int32_t> nextWaiting_;
  std::span<int32_t> newestHolder_;
  std::span<int32_t> openMembers_;
  int open_ = 0;
  int openSize_ = 0;
};

}  // namespace norv
