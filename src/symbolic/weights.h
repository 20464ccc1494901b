// Patterns are ordered and analysed block by block. The weight of a block row or column is the
// number of its scalar rows or columns that are not ignored; one of weight 0 is as good as absent.
#pragma once

#include <cstdint>
#include <numeric>
#include <span>

namespace norv {

// Without an ignore list no weights are given, and every block weighs 1.
class Weights {
 public:
  Weights() = default;
  Weights(std::span<const int32_t> values) : values_(values) {}
  Weights(std::span<int32_t> values) : values_(values) {}

  bool given() const { return !values_.empty(); }
  int32_t operator[](int block) const { return given() ? values_[block] : 1; }

  // The weight of all n blocks.
  int64_t total(int n) const {
    return given() ? std::accumulate(values_.begin(), values_.end(), int64_t{0}) : n;
  }

  // The scalars in one unit of weight.
  int unit(int blockSize) const { return given() ? 1 : blockSize; }

  // NULL unless given.
  const int32_t* data() const { return given() ? values_.data() : nullptr; }

 private:
  std::span<const int32_t> values_;
};

}  // namespace norv
