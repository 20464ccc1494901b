/*
 * Multiplies the rows of a dense matrix by real factors, reading from b or from x itself.
 */
#include "core/row_scaling.h"

#include "core/dense_operand.h"

namespace norv {

template <Element T>
void ApplyScaling(std::span<const Real<T>> scale, const uint8_t* ignoreMask,
                  std::type_identity_t<const DenseMatrix<T>*> b, const DenseMatrix<T>& x) {
  // Without factors, x needs writing only if the input lies in b.
  if (scale.empty()) {
    if (b) CopyDenseMatrix(*b, x);
    return;
  }
  // In place, both views cover the same elements; each is read just before it is overwritten.
  const OperandView<T> source = b ? *b : x;
  const OperandView<T> target = x;
  for (int j = 0; j < target.columns(); ++j) {
    for (int i = 0; i < target.rows(); ++i)
      target(i, j) = ignoreMask && ignoreMask[i] ? source(i, j) : scale[i] * source(i, j);
  }
}

#define NORV_INSTANTIATE(T, Suffix)                                                           \
  template void ApplyScaling(std::span<const Real<T>>, const uint8_t*, const DenseMatrix<T>*, \
                             const DenseMatrix<T>&);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv
