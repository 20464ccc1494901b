/*
 * Gathers the delayed indices that a target front must make room for but will not have as
 * candidates. It goes through the sources that update the target, offering the list both their own
 * refused candidates and the extra indices they carried.
 */
#include "lu/delayed_indices.h"

namespace norv {
namespace {

// The tag of an extra index of `source`, for when no contribution block remembers it: delayed
// pivots move from one whole-block consumer to the next.
template <Element T>
int TraceTag(const LUFactor<T>& factor, int index, int source) {
  // Division maps all scalars of a block to one supernode. If that is 1, its consumers run 1, 4, 9
  // and the source is 5, the tag ends at 9.
  int tag = factor.symbolic.columnSupernode[index / factor.blockSize];
  while (tag < source) tag = factor.symbolic.wholeBlockConsumer(tag);
  return tag;
}

}  // namespace

template <Element T>
void CollectDelayedIndices(const LUFactor<T>& factor, const LUContributionTable<T>& blocks,
                           int target, LUAxis axis, DelayedIndexList& list) {
  const LUSymbolicRecord& symbolic = factor.symbolic;
  // A slice of rows brings whole rows, so it adds columns but no extra rows, and the reverse holds
  // for columns.
  const LUContributionKind bringsNone =
      axis == LUAxis::kRows ? LUContributionKind::kRowSlice : LUContributionKind::kColumnSlice;
  // Marks from an earlier call for the same target are not cleared, so the two axes of one target
  // need separate lists.
  list.begin(target);

  const EntryRange updates = symbolic.updatesOf(target);
  for (int64_t e = updates.begin; e < updates.end; ++e) {
    if (symbolic.updateKind[e] == bringsNone) continue;
    const int s = symbolic.updateSource[e];
    const LUFront<T> source = factor.front(s);
    for (const int index : source.delayedIndices(axis))
      list.add(index, symbolic.wholeBlockConsumer(s));

    const std::span<const int32_t> extra = source[axis].extraIndices();
    for (size_t i = 0; i < extra.size(); ++i)
      list.add(extra[i],
               blocks[s] ? (*blocks[s])[axis].extraTags[i] : TraceTag(factor, extra[i], s));
  }
  // Sorting moves only the indices; tags are looked up by index and stay correct.
  std::ranges::sort(list.indices());
}

#define NORV_INSTANTIATE(T, Suffix)                                                           \
  template void CollectDelayedIndices(const LUFactor<T>&, const LUContributionTable<T>&, int, \
                                      LUAxis, DelayedIndexList&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
