/*
 * Factors dense matrices in place and solves with the factors, through LAPACK or, for a Cholesky
 * of order 48 or less, through a loop here that makes no library call. For LU, Getrf comes first;
 * its factors and pivots then go unchanged to Getrs, which overwrites the right-hand sides with
 * the solution. Each library call runs under a SerialBlasScope, with the routine picked at compile
 * time from the element type.
 */
#include "dense/lapack.h"

#include "dense/library_call.h"
#include "dense/register_product.h"
#include "platform/blas_threads.h"

// Fortran takes everything by address, and the length of each string after the last argument.
#define NORV_DECLARE_LAPACK(prefix, T)                                                            \
  void prefix##potf2_(const char* triangle, const int* n, T* a, const int* lda, int* info,        \
                      size_t);                                                                    \
  void prefix##getrf_(const int* m, const int* n, T* a, const int* lda, int* pivots, int* info);  \
  void prefix##getrs_(const char* op, const int* n, const int* count, const T* a, const int* lda, \
                      const int* pivots, T* b, const int* ldb, int* info, size_t);
extern "C" {
NORV_DECLARE_LAPACK(s, float)
NORV_DECLARE_LAPACK(d, double)
NORV_DECLARE_LAPACK(c, std::complex<float>)
NORV_DECLARE_LAPACK(z, std::complex<double>)
}

namespace norv::dense {
namespace {

// Up to this order, the library's many small calls cost more than the arithmetic.
constexpr int kSmallCholesky = 48;

// Left-looking, a column at a time.
template <Element T>
bool SmallCholesky(MatrixView<T> a) {
  const int n = a.rows();
  for (int j = 0; j < n; ++j) {
    // Both parts start at row j, so nothing above the diagonal is touched. For n = 3 and j = 1,
    // `done` holds a(1,0) and a(2,0), and `column` holds a(1,1) and a(2,1).
    const auto [done, column] = a.block(j, 0, n - j, j + 1).splitColumns(j);
    // Subtracts what the finished columns contribute. With A = [4 2; 2 5], column 0 becomes (2,
    // 1), so a(1,1) = 5 - 1 * 1 = 4 and its root is 2.
    if (j > 0) RegisterProduct(CblasNoTrans, kAdjoint<T>, -1, done, done.rowBlock(0, 1), 1, column);
    const Real<T> pivot = std::real(a(j, j));
    // Negated so that NaN, which fails every comparison, is refused too.
    if (!(pivot > 0)) return false;
    const Real<T> root = std::sqrt(pivot);
    const Real<T> scale = 1 / root;
    a(j, j) = root;
    for (int i = j + 1; i < n; ++i) a(i, j) *= scale;
  }
  return true;
}

}  // namespace

template <Element T>
bool Potf2(MatrixView<T> a) {
  const int n = a.rows();
  if (n <= kSmallCholesky) return SmallCholesky(a);
  // Needs a name: an unnamed temporary would end before the library call.
  const platform::SerialBlasScope serial;
  const int lda = LeadingDimension(a);
  int info = 0;
  Pick<T>(spotf2_, dpotf2_, cpotf2_, zpotf2_)("L", &n, a.data(), &lda, &info, 1);
  // OpenBLAS lets a NaN pivot pass.
  for (int j = 0; j < n; ++j) {
    // A NaN pivot leaves its NaN on the diagonal, so scanning that is enough.
    if (std::isnan(std::real(a(j, j)))) return false;
  }
  return info == 0;
}

template <Element T>
bool Getrf(MatrixView<T> a, std::span<int32_t> pivots) {
  assert(a.rows() == a.columns() && std::ssize(pivots) >= a.rows());
  const platform::SerialBlasScope serial;
  const int n = a.rows();
  const int lda = LeadingDimension(a);
  int info = 0;
  Pick<T>(sgetrf_, dgetrf_, cgetrf_, zgetrf_)(&n, &n, a.data(), &lda, pivots.data(), &info);
  return info == 0;
}

// Getrf must have returned true for `lu`, since the solve divides by the diagonal of U.
template <Element T>
void Getrs(CBLAS_TRANSPOSE op, ConstMatrixView<T> lu, std::span<const int32_t> pivots,
           MatrixView<T> b) {
  assert(lu.rows() == b.rows() && std::ssize(pivots) >= lu.rows());
  const platform::SerialBlasScope serial;
  // For real elements the adjoint is the plain transpose, hence "T".
  const char* letter = op == CblasNoTrans ? "N" : kIsComplex<T> && op == CblasConjTrans ? "C" : "T";
  const int n = lu.rows();
  const int count = b.columns();
  const int lda = LeadingDimension(lu);
  const int ldb = LeadingDimension(b);
  int info = 0;
  Pick<T>(sgetrs_, dgetrs_, cgetrs_, zgetrs_)(letter, &n, &count, lu.data(), &lda, pivots.data(),
                                              b.data(), &ldb, &info, 1);
}

// The template bodies are visible only here, so other files can link only to the types
// instantiated below.
#define NORV_INSTANTIATE(T, Suffix)                                                      \
  template bool Potf2(MatrixView<T>);                                                    \
  template bool Getrf(MatrixView<T>, std::span<int32_t>);                                \
  template void Getrs<T>(CBLAS_TRANSPOSE, MatrixView<const T>, std::span<const int32_t>, \
                         MatrixView<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv::dense
