#include "symbolic/lu/update_lists.h"

#include "symbolic/elimination_tree.h"
#include "symbolic/index_lists.h"

namespace norv {
namespace {

using enum LUContributionKind;

// What a slice of the given kind cuts up: the L rows, or the U columns.
IndexLists SlicedSets(const LUSymbolicRecord& record, LUContributionKind slice) {
  return slice == kRowSlice ? IndexLists{record.lowerStart, record.lowerRowIndex}
                            : IndexLists{record.upperStart, record.upperColumnIndex};
}

LUContributionKind Crossing(LUContributionKind slice) {
  return slice == kRowSlice ? kColumnSlice : kRowSlice;
}

// Notes the rows, or the columns, of fronts.
class FrontMarks {
 public:
  FrontMarks(const LUSymbolicRecord& record, LUContributionKind slice, Carver& work)
      : record_(record),
        sets_(SlicedSets(record, slice)),
        stamps_(work.takeFilled<int32_t>(record.middleEnd(), kNoNode)) {}

  void markPivots(int t, int stamp) {
    std::ranges::fill(stamps_.subspan(record_.supernodeStart[t], record_.width(t)), stamp);
  }

  void markFront(int t, int stamp) {
    markPivots(t, stamp);
    for (const int position : sets_[t]) stamps_[position] = stamp;
  }

  bool has(int position, int stamp) const { return stamps_[position] == stamp; }

 private:
  const LUSymbolicRecord& record_;
  IndexLists sets_;
  std::span<int32_t> stamps_;
};

// A path in the graph does not carry a row of s to its owner unless the first front on it holds
// that row. Each row (column) that no slice takes before the consumer's turn gets one of its own.
void AddDirectSlices(LUContributionKind slice, bool delaysPivots, const LUSymbolicRecord& record,
                     std::span<const int32_t> owner, ContributionGraph& graph, Carver work) {
  const IndexLists sets = SlicedSets(record, slice);
  const IndexLists crossingSets = SlicedSets(record, Crossing(slice));
  FrontMarks taken(record, slice, work);

  for (int s = 0; s < record.supernodeCount; ++s) {
    const auto targets = graph.targetsOf(s);
    if (targets.empty() || targets[0].kind == kWholeBlock) continue;

    // Once all columns have left, a row is empty, except for its entries in delayed columns.
    int end = graph.consumerOf(s);
    if (!delaysPivots) {
      if (crossingSets[s].empty()) continue;
      end = std::min(end, owner[std::ranges::max(crossingSets[s])] + 1);
    }

    for (const Contribution& edge : targets) {
      if (edge.kind == slice) taken.markFront(edge.target, s);
    }
    for (const int position : sets[s]) {
      const int t = owner[position];
      if (t >= end || taken.has(position, s)) continue;
      graph.add({s, t, slice});
      taken.markPivots(t, s);
    }
  }
}

// A column that s delays becomes a pivot candidate of its consumer P. Meanwhile it goes wherever
// the rows of s go, as an extra column of every front x before P on a row path from s, and each of
// those must hand it to P in time. Unless the whole block of x leaves by then, that takes a column
// slice, which P can hold: the two paths from s to P give x a column path to P. Rows mirror this.
void AddSlicesForDelays(LUContributionKind slice, IndexLists children, int supernodeCount,
                        ContributionGraph& graph, Carver work) {
  const auto visitedFor = work.takeFilled<int32_t>(supernodeCount, kNoNode);
  const auto stack = work.take<int32_t>(supernodeCount);

  for (int consumer = 0; consumer < supernodeCount; ++consumer) {
    size_t size = 0;
    const auto visit = [&](int x) {
      if (std::exchange(visitedFor[x], consumer) != consumer) stack[size++] = x;
    };
    for (const int s : children[consumer]) visit(s);
    while (size > 0) {
      const int x = stack[--size];
      if (graph.consumerOf(x) > consumer) graph.add({x, consumer, slice});
      for (const Contribution& edge : graph.targetsOf(x)) {
        if (edge.target >= consumer) break;
        if (edge.includes(Crossing(slice))) visit(edge.target);
      }
    }
  }
}

// Sets the entry of each position to value(its supernode).
template <typename Value>
void FillBySupernode(std::span<int32_t> byPosition, const LUSymbolicRecord& record,
                     const Value& value) {
  for (int s = 0; s < record.supernodeCount; ++s)
    std::ranges::fill(byPosition.subspan(record.supernodeStart[s], record.width(s)), value(s));
}

// Follows how many rows, or columns, each block has handed out as the targets take their turns.
class SliceCutter {
 public:
  SliceCutter(const LUSymbolicRecord& record, LUContributionKind slice, Carver& work)
      : sets_(SlicedSets(record, slice)),
        held_(record, slice, work),
        taken_(work.takeFilled<int32_t>(record.supernodeCount, 0)),
        staying_(work.take<int32_t>(record.middleCount())) {}

  int taken(int source) const { return taken_[source]; }
  int left(int source) const { return int(sets_[source].size()) - taken(source); }

  // Brings those that the target holds to the front of what is left, and returns their number.
  int cut(int source, int target) {
    if (std::exchange(marked_, target) != target) held_.markFront(target, target);
    const auto rest = sets_[source].subspan(taken(source));
    int leaving = 0;
    int staying = 0;
    for (const int position : rest)
      (held_.has(position, target) ? rest[leaving++] : staying_[staying++]) = position;
    std::copy_n(staying_.begin(), staying, rest.begin() + leaving);
    taken_[source] += leaving;
    return leaving;
  }

 private:
  IndexLists sets_;
  FrontMarks held_;
  std::span<int32_t> taken_;
  std::span<int32_t> staying_;
  int marked_ = kNoNode;
};

}  // namespace

bool BuildSupernodeUpdateLists(bool delaysPivots, LUSymbolicRecord& record,
                               ContributionGraph& graph, Carver work) {
  const int count = record.supernodeCount;
  const auto owner = work.take<int32_t>(record.middleEnd());
  FillBySupernode(owner, record, [](int s) { return s; });
  for (const auto slice : {kColumnSlice, kRowSlice})
    AddDirectSlices(slice, delaysPivots, record, owner, graph, work);

  const auto forEachChild = [&](const auto& visit) {
    for (int s = 0; s < count; ++s) {
      if (graph.consumerOf(s) < count) visit(graph.consumerOf(s), s);
    }
  };
  forEachChild([&](int consumer, int s) {
    if (graph.targetsOf(s).back().target != consumer) graph.add({s, consumer, kWholeBlock});
  });

  if (delaysPivots) {
    const IndexLists children = GatherLists(count, work, forEachChild);
    for (const auto slice : {kColumnSlice, kRowSlice})
      AddSlicesForDelays(slice, children, count, graph, work);
    FillBySupernode(record.columnSupernode, record, [&](int s) { return graph.consumerOf(s); });
  }
  return graph.extendLists() &&
         graph.store(record.updateListStart, record.updateSource, record.updateKind);
}

bool ComputeUpdateOffsets(LUSymbolicRecord& record, AnalysisMemory& memory, Carver work) {
  const size_t count = record.updateSource.size();
  std::span<int32_t> offsets;
  if (!memory.assign(offsets, CheckedSize(count) * 3)) return false;
  record.updateRowStart = offsets.first(count);
  record.updateColumnStart = offsets.subspan(count, count);
  record.updateExtent = offsets.last(count);

  SliceCutter rows(record, kRowSlice, work);
  SliceCutter columns(record, kColumnSlice, work);
  for (int t = 0; t < record.supernodeCount; ++t) {
    for (int64_t e = record.updateListStart[t]; e < record.updateListStart[t + 1]; ++e) {
      const int source = record.updateSource[e];
      const LUContributionKind kind = record.updateKind[e];
      record.updateRowStart[e] = rows.taken(source);
      record.updateColumnStart[e] = columns.taken(source);
      record.updateExtent[e] = kind == kWholeBlock ? columns.left(source)
                               : kind == kRowSlice ? rows.cut(source, t)
                                                   : columns.cut(source, t);
    }
  }
  return true;
}

}  // namespace norv
