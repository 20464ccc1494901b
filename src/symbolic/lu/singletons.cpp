#include "symbolic/lu/singletons.h"

namespace norv {
namespace {

enum class End { kFront, kBack };

// The lines of one kind that have a single entry left, in the order in which they came to that.
class SingletonQueue {
 public:
  SingletonQueue(const Lines& lines, const Lines& crossing, Carver& work)
      : lines_(lines),
        crossing_(crossing),
        entriesLeft_(work.take<int32_t>(lines.size())),
        queue_(work.take<int32_t>(lines.size())) {}

  // False if a line is empty.
  bool countEntries(IndexRange active) {
    for (int place = active.begin; place < active.end; ++place) {
      if (!setEntriesLeft(lines_.order[place], int(lines_.entriesAt(place).size()))) return false;
    }
    return true;
  }

  // Makes a pivot of each singleton at one end of `middle`, which shrinks. False if that takes the
  // last entry of another line.
  bool peel(IndexRange& middle, End end) {
    for (int next = 0; next < queued_; ++next) {
      const int line = queue_[next];
      if (!middle.contains(lines_.position[line])) continue;
      const int partner = *std::ranges::find_if(
          lines_.entries[line], [&](int x) { return middle.contains(crossing_.position[x]); });

      const int place = end == End::kFront ? middle.begin++ : --middle.end;
      lines_.moveTo(line, place);
      crossing_.moveTo(partner, place);
      for (const int other : crossing_.entries[partner]) {
        if (!middle.contains(lines_.position[other])) continue;
        if (!setEntriesLeft(other, entriesLeft_[other] - 1)) return false;
      }
    }
    return true;
  }

 private:
  bool setEntriesLeft(int line, int count) {
    entriesLeft_[line] = count;
    if (count == 1) queue_[queued_++] = line;
    return count > 0;
  }

  const Lines& lines_;
  const Lines& crossing_;
  std::span<int32_t> entriesLeft_;
  std::span<int32_t> queue_;
  int queued_ = 0;
};

}  // namespace

std::optional<IndexRange> PeelSingletons(const PermutedPattern& pattern, int dimension,
                                         Carver work) {
  IndexRange middle = {0, dimension};
  SingletonQueue rows(pattern.rows, pattern.columns, work);
  SingletonQueue columns(pattern.columns, pattern.rows, work);
  if (!rows.countEntries(middle) || !columns.countEntries(middle)) return std::nullopt;

  // A peeled row has no entry in the columns that remain, so their counts stay right.
  if (!rows.peel(middle, End::kFront) || !columns.peel(middle, End::kBack)) return std::nullopt;
  return middle;
}

}  // namespace norv
