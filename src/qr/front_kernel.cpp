// Blocked Householder LQ. The staircase keeps every reflector, and every update, inside the part of
// the front that can be nonzero.

#include "qr/front_kernel.h"

#include "dense/householder.h"
#include "qr/reflectors.h"

#include <algorithm>

namespace norv {
namespace {

constexpr int kInnerPanel = 8;

template <Element T>
struct FrontKernel {
  MatrixView<T> v;
  std::span<const int32_t> staircase;
  std::span<T> tau;
  std::span<T> work;

  // Makes the reflectors of the range, `width` at a time, and applies them to V's rows up to
  // rowEnd. Each such panel is factored in the same way, in narrower ones.
  void factor(IndexRange range, int rowEnd, int width) const {
    for (int first = range.begin; first < range.end; first += width) {
      const IndexRange panel = {first, std::min(first + width, range.end)};
      if (panel.size() == 1) {
        makeReflector(first);
      } else {
        factor(panel, panel.end, width > kInnerPanel ? kInnerPanel : 1);
      }
      if (panel.end < rowEnd) {
        ApplyReflectorsFromRight<T>({v, tau, staircase}, panel, QProduct::kQ,
                                    v.rowBlock(panel.end, rowEnd - panel.end), work);
      }
    }
  }

  // Larfg reflects a column from the left; the same vector serves a row with tau conjugated.
  void makeReflector(int j) const {
    const int length = staircase[j] - j;
    tau[j] = length > 0 ? Conj(dense::Larfg(v.row(j).segment(j, length))) : T(0);
  }
};

}  // namespace

template <Element T>
void FactorQRFront(MatrixView<T> v, std::span<const int32_t> staircase, std::span<T> tau,
                   std::span<T> work) {
  const FrontKernel<T> kernel = {v, staircase, tau, work};
  kernel.factor({0, std::min(v.rows(), v.columns())}, v.rows(), kReflectorBlock);
}

#define NORV_INSTANTIATE(T, Suffix) \
  template void FactorQRFront(MatrixView<T>, std::span<const int32_t>, std::span<T>, std::span<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
