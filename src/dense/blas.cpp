#include "dense/blas.h"

#include "dense/library_call.h"

namespace norv::dense {

template <Element T>
void Gemm(CBLAS_TRANSPOSE opA, CBLAS_TRANSPOSE opB, Scalar<T> alpha, ConstMatrixView<T> a,
          ConstMatrixView<T> b, Scalar<T> beta, MatrixView<T> c) {
  const int depth = opA == CblasNoTrans ? a.columns() : a.rows();
  assert(c.rows() == (opA == CblasNoTrans ? a.rows() : a.columns()));
  assert(c.columns() == (opB == CblasNoTrans ? b.columns() : b.rows()));
  assert(depth == (opB == CblasNoTrans ? b.rows() : b.columns()));
  if (c.empty()) return;
  Pick<T>(cblas_sgemm, cblas_dgemm, cblas_cgemm, cblas_zgemm)(
      CblasColMajor, opA, opB, c.rows(), c.columns(), depth, CblasScalar(alpha), a.data(),
      LeadingDimension(a), b.data(), LeadingDimension(b), CblasScalar(beta), c.data(),
      LeadingDimension(c));
}

template <Element T>
void Herk(Real<T> alpha, ConstMatrixView<T> a, Real<T> beta, MatrixView<T> c) {
  if (c.empty()) return;
  Pick<T>(cblas_ssyrk, cblas_dsyrk, cblas_cherk, cblas_zherk)(
      CblasColMajor, CblasLower, CblasNoTrans, c.rows(), a.columns(), alpha, a.data(),
      LeadingDimension(a), beta, c.data(), LeadingDimension(c));
}

template <Element T>
void Trsm(CBLAS_SIDE side, CBLAS_UPLO triangle, CBLAS_TRANSPOSE op, CBLAS_DIAG diagonal,
          ConstMatrixView<T> a, MatrixView<T> b) {
  if (b.empty()) return;
  const T one = 1;
  Pick<T>(cblas_strsm, cblas_dtrsm, cblas_ctrsm, cblas_ztrsm)(
      CblasColMajor, side, triangle, op, diagonal, b.rows(), b.columns(), CblasScalar(one),
      a.data(), LeadingDimension(a), b.data(), LeadingDimension(b));
}

template <Element T>
void Trmm(CBLAS_SIDE side, CBLAS_UPLO triangle, CBLAS_TRANSPOSE op, CBLAS_DIAG diagonal,
          ConstMatrixView<T> a, MatrixView<T> b) {
  if (b.empty()) return;
  const T one = 1;
  Pick<T>(cblas_strmm, cblas_dtrmm, cblas_ctrmm, cblas_ztrmm)(
      CblasColMajor, side, triangle, op, diagonal, b.rows(), b.columns(), CblasScalar(one),
      a.data(), LeadingDimension(a), b.data(), LeadingDimension(b));
}

#define NORV_INSTANTIATE(T, Suffix)                                                               \
  template void Gemm<T>(CBLAS_TRANSPOSE, CBLAS_TRANSPOSE, T, MatrixView<const T>,                 \
                        MatrixView<const T>, T, MatrixView<T>);                                   \
  template void Herk<T>(Real<T>, MatrixView<const T>, Real<T>, MatrixView<T>);                    \
  template void Trsm<T>(CBLAS_SIDE, CBLAS_UPLO, CBLAS_TRANSPOSE, CBLAS_DIAG, MatrixView<const T>, \
                        MatrixView<T>);                                                           \
  template void Trmm<T>(CBLAS_SIDE, CBLAS_UPLO, CBLAS_TRANSPOSE, CBLAS_DIAG, MatrixView<const T>, \
                        MatrixView<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv::dense
