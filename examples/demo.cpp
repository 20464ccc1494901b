// Solves a 3-D Poisson problem, or the MatrixMarket or Harwell-Boeing file given as the argument,
// and prints the time of each phase and the residual.

#include <norv/norv.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The lower triangle of the seven-point Laplacian on a cube.
NorvMatrix_Double Poisson(int side) {
  const int n = side * side * side;
  std::vector<int> rows, columns;
  std::vector<double> values;
  for (int j = 0; j < n; ++j) {
    // The offsets of the diagonal and of the next node along each axis; stopping at these gives
    // the lower triangle.
    for (const int step : {0, 1, side, side * side}) {
      // Skips a neighbour past the cube's face: with side 30, node 29 has none at step 1. Testing
      // step > 0 first also avoids dividing by zero.
      if (step > 0 && j / step % side == side - 1) continue;
      rows.push_back(j + step);
      columns.push_back(j);
      values.push_back(step == 0 ? 6 : -1);
    }
  }
  return NorvConvertFromCoordinate(n, n, std::ssize(values), 1,
                                   {.lowerTriangle = true, .kind = NorvSymmetric}, rows.data(),
                                   columns.data(), values.data());
}

struct Method {
  NorvFactorizationType type;
  const char* name;
};

// The cheapest method that is safe without knowing more of the matrix.
template <typename T>
Method MethodFor(const NorvMatrix<T>& A) {
  const NorvMatrixKind kind = A.structure.attributes.kind;
  // The kind must suit the element type: a complex matrix marked symmetric but not Hermitian
  // matches neither this test nor the next, and falls through to QR, as does a rectangular one.
  if (kind == (NorvIsComplex<T> ? NorvHermitian : NorvSymmetric))
    return {NorvFactorizationLDLTAuto, "LDL^T"};
  if (kind == NorvOrdinary && A.structure.rowCount == A.structure.columnCount)
    return {NorvFactorizationLUAuto, "LU"};
  return {NorvFactorizationHouseholderQR, "QR"};
}

// Runs a phase, which returns a status, and says how it went.
template <typename Phase>
bool Succeeds(const char* name, Phase phase) {
  const auto start = std::chrono::steady_clock::now();
  const NorvStatusCode status = phase();
  const std::chrono::duration<double, std::milli> time = std::chrono::steady_clock::now() - start;
  // The time is printed for a failed phase too, before its status.
  std::printf("%-9s %10.2f ms\n", name, time.count());
  if (status != NorvStatusSuccess) std::printf("%s failed with status %d\n", name, status);
  return status == NorvStatusSuccess;
}

template <typename T>
double Norm(const std::vector<T>& x) {
  double sum = 0;
  // std::norm is the squared magnitude, so the sum is real for complex elements as well.
  for (const T element : x) sum += std::norm(element);
  return std::sqrt(sum);
}

void PrintError(const char* message) { std::fprintf(stderr, "%s\n", message); }

template <typename T>
bool Solve(const NorvMatrix<T>& A, Method method) {
  const int m = A.structure.rowCount;
  const int n = A.structure.columnCount;
  std::printf("%s of a %d x %d matrix with %ld stored entries\n", method.name, m, n,
              A.structure.columnPointers[n]);

  // A right-hand side that some x satisfies exactly, whatever the shape.
  std::vector<T> b(m), x(n);
  for (int j = 0; j < n; ++j) x[j] = std::cos(j);
  NorvMultiply(A, {n, x.data()}, {m, b.data()});
  // Clears the known solution, so that the final check cannot pass on values left over from it.
  x.assign(n, 0);

  // Declared outside the phases because each one uses the results of those before it, and the
  // cleanup below needs both, however far the phases got.
  NorvOpaqueSymbolicFactorization analysis;
  NorvOpaqueFactorization<T> factor;
  const auto analyse = [&] {
    analysis = NorvFactor(method.type, A.structure, {.errorHandler = PrintError});
    return analysis.statusCode;
  };
  const auto factorize = [&] {
    factor = NorvFactor(analysis, A);
    return factor.statusCode;
  };
  // Reports success regardless, so a poor solve shows only in the residual.
  const auto solve = [&] {
    NorvSolve(factor, DenseVector<T>{m, b.data()}, {n, x.data()});
    return NorvStatusSuccess;
  };
  // Each phase runs only if the one before succeeded, so a failed analysis is never factored.
  const bool solved =
      Succeeds("analysis", analyse) && Succeeds("factor", factorize) && Succeeds("solve", solve);
  NorvCleanup(factor);
  NorvCleanup(analysis);
  if (!solved) return false;

  std::vector<T> residual = b;
  // Turns the copy of b into b - A x.
  NorvMultiplyAdd(-1, A, {n, x.data()}, {m, residual.data()});
  const double relative = Norm(residual) / Norm(b);
  std::printf("|b - A x| / |b| = %.1e\n", relative);
  // A NaN fails this comparison, so it counts as a failure.
  return relative < 1e-6;
}

template <typename T>
bool SolveAndFree(NorvMatrix<T>* A) {
  if (A && !A->values) PrintError("The file holds a pattern, but no values.");
  // A null matrix, or one without values, counts as unsolved. The matrix is released with one
  // std::free in every case, and a null pointer does no harm there.
  const bool solved = A && A->values && Solve(*A, MethodFor(*A));
  std::free(A);
  return solved;
}

bool SolveFile(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) {
    std::perror(path);
    return false;
  }
  // MatrixMarket names its element type in the first line, Harwell-Boeing in the third.
  std::string lines[3];
  // A second stream reads the header, so that file still stands at the beginning for the reader.
  std::ifstream text(path);
  // In a file of fewer than three lines the rest stay empty, and the tests below then take the
  // elements to be real.
  for (std::string& line : lines) std::getline(text, line);
  const bool market = lines[0].starts_with("%%");
  const bool complex =
      market ? lines[0].find("complex") != std::string::npos : lines[2].find_first_of("Cc") == 0;

  const NorvFileFormat format = market ? NorvFileFormatMatrixMarket : NorvFileFormatHarwellBoeing;
  // The element type is fixed at compile time, so the header must be examined before a reader is
  // chosen.
  const bool solved = complex
                          ? SolveAndFree(NorvReadMatrix_Complex_Double(file, format, 0, nullptr))
                          : SolveAndFree(NorvReadMatrix_Double(file, format, 0, nullptr));
  std::fclose(file);
  return solved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return SolveFile(argv[1]) ? 0 : 1;
  const NorvMatrix_Double A = Poisson(30);
  // The 27,000 unknowns of this Laplacian form a positive definite matrix, so Cholesky is named
  // outright; MethodFor would see only that it is symmetric and pick LDL^T.
  const bool solved = Solve(A, {NorvFactorizationLLT, "Cholesky"});
  NorvCleanup(A);
  return solved ? 0 : 1;
}
