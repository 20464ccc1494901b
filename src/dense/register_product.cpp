#include "dense/register_product.h"

namespace norv::dense {

template <Element T>
void RegisterProduct(CBLAS_TRANSPOSE opA, CBLAS_TRANSPOSE opB, Scalar<T> alpha,
                     ConstMatrixView<T> a, ConstMatrixView<T> b, Scalar<T> beta, MatrixView<T> c) {
  const auto at = [](CBLAS_TRANSPOSE op, MatrixView<const T> m, int i, int j) {
    return op == CblasNoTrans ? m(i, j) : ConjIf(op == CblasConjTrans, m(j, i));
  };
  const int depth = opA == CblasNoTrans ? a.columns() : a.rows();
  for (int j = 0; j < c.columns(); ++j) {
    for (int i = 0; i < c.rows(); ++i) {
      T sum = 0;
      for (int p = 0; p < depth; ++p) sum += at(opA, a, i, p) * at(opB, b, p, j);
      c(i, j) = beta == T(0) ? alpha * sum : alpha * sum + beta * c(i, j);
    }
  }
}

template <Element T>
void LowerRegisterProduct(Scalar<T> alpha, ConstMatrixView<T> a, ConstMatrixView<T> b,
                          Scalar<T> beta, MatrixView<T> c) {
  for (int j = 0; j < c.columns(); ++j) {
    RegisterProduct(CblasNoTrans, kAdjoint<T>, alpha, a.trailing(j, 0), b.rowBlock(j, 1), beta,
                    c.block(j, j, c.rows() - j, 1));
  }
}

#define NORV_INSTANTIATE(T, Suffix)                                                          \
  template void RegisterProduct<T>(CBLAS_TRANSPOSE, CBLAS_TRANSPOSE, T, MatrixView<const T>, \
                                   MatrixView<const T>, T, MatrixView<T>);                   \
  template void LowerRegisterProduct<T>(T, MatrixView<const T>, MatrixView<const T>, T,      \
                                        MatrixView<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv::dense
