// Who computes what. A call into the BLAS library costs some 50 ns alone, and nearly a microsecond
// when several workers meet at the lock on its buffers; it copies its operands however thin they
// are; and it wakes all its threads for work that one would finish before they arrive.

#include "dense/blas.h"

#include "dense/library_call.h"
#include "dense/register_product.h"
#include "dense/small_triangular.h"
#include "platform/blas_threads.h"
#include "platform/instruction_set.h"

#include <algorithm>
#include <optional>

namespace norv::dense {
namespace {

// Work is counted in real multiply-adds.
template <Element T>
double Work(int rows, int columns, int depth) {
  return (kIsComplex<T> ? 4.0 : 1.0) * rows * columns * depth;
}

constexpr double kWorkWorthThreads = 256.0 * 256 * 256;

// Up to where our loops keep pace with the library. They do so for longer, the wider the registers.
double SmallWork() {
  const int bytes = platform::WidestVectorBytes();
  return bytes == 64 ? kWorkWorthThreads : bytes == 32 ? 96.0 * 96 * 96 : 16.0 * 16 * 16;
}

// An operation with so few right-hand sides only streams its matrix, once.
constexpr int kThin = 4;

// Keeps the library on this thread unless there is work for more.
class ThreadsFor {
 public:
  explicit ThreadsFor(double work) {
    if (work < kWorkWorthThreads) serial_.emplace();
  }

 private:
  std::optional<platform::SerialBlasScope> serial_;
};

template <Element T>
void ApplyTriangular(const TriangularForm& form, MatrixView<const T> a, MatrixView<T> b) {
  const bool left = form.side == CblasLeft;
  assert(a.rows() == a.columns() && a.rows() == (left ? b.rows() : b.columns()));
  if (b.empty()) return;
  const double work = Work<T>(b.rows(), b.columns(), a.rows()) / 2;
  if ((left && b.columns() <= kThin) || work <= SmallWork())
    return ApplySmallTriangular(form, a, b);
  const ThreadsFor threads(work);
  const auto routine = form.action == TriangularAction::kSolve
                           ? Pick<T>(cblas_strsm, cblas_dtrsm, cblas_ctrsm, cblas_ztrsm)
                           : Pick<T>(cblas_strmm, cblas_dtrmm, cblas_ctrmm, cblas_ztrmm);
  const T one = 1;
  routine(CblasColMajor, form.side, form.triangle, form.op, form.diagonal, b.rows(), b.columns(),
          CblasScalar(one), a.data(), LeadingDimension(a), b.data(), LeadingDimension(b));
}

}  // namespace

template <Element T>
void Gemm(CBLAS_TRANSPOSE opA, CBLAS_TRANSPOSE opB, Scalar<T> alpha, ConstMatrixView<T> a,
          ConstMatrixView<T> b, Scalar<T> beta, MatrixView<T> c) {
  const int depth = opA == CblasNoTrans ? a.columns() : a.rows();
  const double work = Work<T>(c.rows(), c.columns(), depth);
  if (c.columns() <= kThin || work <= SmallWork())
    return RegisterProduct(opA, opB, alpha, a, b, beta, c);
  const ThreadsFor threads(work);
  Pick<T>(cblas_sgemm, cblas_dgemm, cblas_cgemm, cblas_zgemm)(
      CblasColMajor, opA, opB, c.rows(), c.columns(), depth, CblasScalar(alpha), a.data(),
      LeadingDimension(a), b.data(), LeadingDimension(b), CblasScalar(beta), c.data(),
      LeadingDimension(c));
}

template <Element T>
void Herk(Real<T> alpha, ConstMatrixView<T> a, Real<T> beta, MatrixView<T> c) {
  assert(c.rows() == c.columns() && c.rows() == a.rows());
  const double work = Work<T>(c.rows(), c.columns(), a.columns()) / 2;
  if (work <= SmallWork()) {
    LowerRegisterProduct<T>(alpha, a, a, beta, c);
    // Fused multiply-adds leave a rounding error where the imaginary parts should cancel.
    for (int j = 0; kIsComplex<T> && j < c.columns(); ++j) c(j, j) = std::real(c(j, j));
    return;
  }
  const ThreadsFor threads(work);
  Pick<T>(cblas_ssyrk, cblas_dsyrk, cblas_cherk, cblas_zherk)(
      CblasColMajor, CblasLower, CblasNoTrans, c.rows(), a.columns(), alpha, a.data(),
      LeadingDimension(a), beta, c.data(), LeadingDimension(c));
}

template <Element T>
void Trsm(CBLAS_SIDE side, CBLAS_UPLO triangle, CBLAS_TRANSPOSE op, CBLAS_DIAG diagonal,
          ConstMatrixView<T> a, MatrixView<T> b) {
  ApplyTriangular({TriangularAction::kSolve, side, triangle, op, diagonal}, a, b);
}

template <Element T>
void Trmm(CBLAS_SIDE side, CBLAS_UPLO triangle, CBLAS_TRANSPOSE op, CBLAS_DIAG diagonal,
          ConstMatrixView<T> a, MatrixView<T> b) {
  ApplyTriangular({TriangularAction::kMultiply, side, triangle, op, diagonal}, a, b);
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
