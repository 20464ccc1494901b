// Problems, methods and operators for the tests of the iterative solvers.
#pragma once

#include "support/callbacks.h"
#include "support/operands.h"

#include <norv/norv.h>

#include <cmath>
#include <string>
#include <vector>

namespace norv::test {

enum class Method { kCG, kDQGMRES, kGMRES, kFGMRES, kLSMR };
// The tests loop over this array, so a method that is added to the enum is not covered until it is
// listed here too.
inline constexpr Method kMethods[] = {Method::kCG, Method::kDQGMRES, Method::kGMRES,
                                      Method::kFGMRES, Method::kLSMR};

// The options that all methods have, or can ignore.
struct Settings {
  // CG has no such option, so Make passes this to LSMR and the GMRES family only.
  int vectorCount = 4;
  int iterationLimit = 400;
  double absTolerance = 0;
  // Zero does not switch the test off: the solve tests then expect a residual reduced to about
  // sqrt(kEpsilon). They pass -1 for a tolerance that cannot be met.
  double relTolerance = 0;
  NorvStatusHandler statusHandler = nullptr;
};

// Its errors go to the Watch.
inline NorvIterativeMethod Make(Method method, Settings s = {}) {
  // The option structs are distinct types that share these field names, hence a generic lambda. It
  // works on a copy in which the fields peculiar to a method are already set.
  const auto configured = [&](auto options) {
    options.errorHandler = Watch::RecordMessage;
    options.iterationLimit = s.iterationLimit;
    options.absTolerance = s.absTolerance;
    options.relTolerance = s.relTolerance;
    options.statusHandler = s.statusHandler;
    return options;
  };
  if (method == Method::kCG) return NorvConjugateGradient(configured(NorvCGOptions{}));
  if (method == Method::kLSMR)
    return NorvLSMR(configured(NorvLSMROptions{.vectorCount = s.vectorCount}));
  const NorvGMRESKind kind = method == Method::kDQGMRES ? NorvGMRESKindDQGMRES
                             : method == Method::kGMRES ? NorvGMRESKindGMRES
                                                        : NorvGMRESKindFGMRES;
  return NorvGMRES(configured(NorvGMRESOptions{.gmresKind = kind, .vectorCount = s.vectorCount}));
}

// Zeros are added as entries too, which lets tests build singular matrices.
inline Triplets Diagonal(const std::vector<Number>& values) {
  Triplets a = {int(values.size()), int(values.size())};
  for (int i = 0; i < a.rows; ++i) a.add(i, i, values[i]);
  return a;
}

// Random, with a heavy and uneven diagonal: Hermitian positive definite for CG.
template <typename T>
Triplets WellConditioned(Method method, int rows, int columns, Random& random) {
  Triplets a = RandomTriplets<T>(rows, columns, 2, random);
  // Entries at the same position add up, so appending the adjoint makes a + a^H, which is
  // Hermitian. This needs rows == columns.
  if (method == Method::kCG) {
    for (const auto& entry : Adjoint(a).entries) a.entries.push_back(entry);
  }
  for (int i = 0; i < std::min(rows, columns); ++i) {
    // CG needs a real diagonal to stay Hermitian; the other methods get a complex one where T
    // allows it. A draw of 8 gives 8 for CG and 8 + 2i for the rest.
    const Number phase = method == Method::kCG ? 1 : Number(1, 0.25);
    a.add(i, i, Narrow<T>(double(random.integer(6, 16)) * phase));
  }
  return a;
}

inline double ColumnLength(const Dense& a, int j) {
  double length = 0;
  // hypot avoids squaring the elements, so columns near the ends of the range neither overflow nor
  // vanish.
  for (int i = 0; i < a.rows(); ++i) length = std::hypot(length, std::abs(a(i, j)));
  return length;
}

// What the method drives towards zero.
inline Dense ResidualOf(Method method, const Triplets& a, const Dense& x, const Dense& b) {
  // A least-squares solution may leave b - a * x large, but it is orthogonal to the columns of a,
  // so LSMR is judged by the residual of the normal equations.
  return method == Method::kLSMR ? Adjoint(a) * (b - a * x) : b - a * x;
}

template <typename T>
void Store(const Dense& value, DenseMatrix<T> m) {
  // The value is transposed without conjugation, as only the storage order differs. Writing by
  // columnStride leaves any padding between columns untouched.
  const Dense stored = m.attributes.transposed ? Transpose(value) : value;
  ASSERT_EQ(stored.rows(), m.rowCount);
  ASSERT_EQ(stored.columns(), m.columnCount);
  for (int j = 0; j < m.columnCount; ++j) {
    for (int i = 0; i < m.rowCount; ++i) m.values[i + j * m.columnStride] = Narrow<T>(stored(i, j));
  }
}

// An operator that shares no code with the library, and objects to being handed NaN.
template <typename T>
auto OperatorOf(const Triplets& a) {
  // The triplets are captured by reference and must outlive the operator.
  return [&a](bool addTo, CBLAS_TRANSPOSE trans, DenseMatrix<T> X, DenseMatrix<T> Y) {
    // Complex types must be asked for the conjugate transpose; a plain CblasTrans fails here.
    EXPECT_TRUE(trans == CblasNoTrans || trans == (NorvIsComplex<T> ? CblasConjTrans : CblasTrans));
    EXPECT_TRUE(std::isfinite(Norm(Meaning(X))));
    const Dense product = (trans == CblasNoTrans ? a : Adjoint(a)) * Meaning(X);
    // Y is read only when adding, so otherwise its old contents do not matter.
    Store(addTo ? Meaning(Y) + product : product, Y);
  };
}

// NorvSolve with no preconditioner, unless the method needs one.
template <typename T>
NorvIterationStatus SolvePlainly(Method method, Settings settings, NorvMatrix<T> A,
                                 DenseMatrix<T> B, DenseMatrix<T> X) {
  if (method != Method::kFGMRES) return NorvSolve(Make(method, settings), A, B, X);
  return NorvSolve(Make(method, settings), A, B, X, NorvPreconditionerJacobi);
}

template <typename T>
size_t StateSize(NorvIterativeMethod method, bool preconditioned, int m, int n, int nrhs) {
// No argument depends on T, so overloading cannot choose the function. The macro expands to one
// constexpr branch for each element type, and T must be one of them.
#define NORV_FORWARD(Element, Suffix)       \
  if constexpr (std::is_same_v<T, Element>) \
    return NorvGetStateSize_##Suffix(method, preconditioned, m, n, nrhs);
  NORV_FOR_EACH_ELEMENT(NORV_FORWARD)
#undef NORV_FORWARD
}

}  // namespace norv::test
