// From an index to its place in the front at hand, along one axis.
#pragma once

#include "core/carver.h"
#include "lu/front.h"

#include <cassert>
#include <cstdint>
#include <span>

namespace norv {

// Never cleared: what earlier fronts left behind is told apart by looking the place up again.
class LUFrontMap {
 public:
  static constexpr int kAbsent = -1;

  // Takes 8 bytes for each index.
  LUFrontMap(Carver& carve, int indexCount)
      : places_(carve.take<int32_t>(indexCount, alignof(int32_t))),
        indices_(carve.take<int32_t>(indexCount, alignof(int32_t))) {
    std::ranges::fill(places_, 0);
  }

  void assign(const LUFrontAxis& axis) {
    size_ = axis.size();
    axis.forEach(0, size_, [&](int place, int index) {
      places_[index] = place;
      indices_[place] = index;
    });
  }

  // For a map of only some of a front's indices, which get their places in turn.
  void clear() { size_ = 0; }
  void append(int index) {
    places_[index] = size_;
    indices_[size_++] = index;
  }

  std::span<const int32_t> indices() const { return indices_.first(size_); }

  int find(int index) const { return holds(index) ? places_[index] : kAbsent; }

  bool holds(int index) const {
    return places_[index] < size_ && indices_[places_[index]] == index;
  }

  int operator[](int index) const {
    assert(holds(index));
    return places_[index];
  }

 private:
  std::span<int32_t> places_;
  std::span<int32_t> indices_;
  int size_ = 0;
};

using LUFrontMaps = RowsAndColumns<LUFrontMap>;

}  // namespace norv
