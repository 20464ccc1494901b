// Problems large enough for threads. `./dev races` runs every suite named Engine... under
// ThreadSanitizer.

#include "support/callbacks.h"
#include "symmetric/problems.h"

#include <norv/norv.h>
#include <omp.h>

#include <thread>

namespace norv::test {
namespace {

// In the natural order: two leaves of two tile columns each, the second one narrow, whose updates
// are cut into three pieces; many small leaves; and a tiled root that all of them update.
Graph BorderedBlocks() {
  // The bounds of all cliques are multiples of three, so the matrix can also be stored in blocks
  // of size 3. Its order is 543, or 181 such blocks. Keep this when changing a number.
  constexpr int kRoot = 273;
  Graph graph = {kRoot + 270};
  graph.addClique(0, 105, kRoot, kRoot + 264);
  graph.addClique(105, 210, kRoot, kRoot + 264);
  // Makes 21 leaves of three columns, all joined to the same 39 columns of the root, so that many
  // supernodes update one place.
  for (int first = 210; first < kRoot; first += 3)
    graph.addClique(first, first + 3, kRoot, kRoot + 39);
  graph.addClique(kRoot, graph.order);
  return graph;
}

NorvSymbolicFactorOptions InNaturalOrder(NorvSymbolicFactorOptions options = {}) {
  // Merging supernodes would undo the shapes that BorderedBlocks lays out. The flag is added to
  // those already set, so a caller can still ask for a single thread.
  options.flags |= NorvFlagNoAmalgamation;
  options.orderMethod = NorvOrderMethodUser;
  return options;
}

// Factors the matrix and measures the error of a solve against the entries it stands for. A failed
// expectation does not return early, so the factorization is cleaned up either way.
template <typename T>
void ExpectSolved(NorvFactorizationType type, Sparse<T>& a,
                  const NorvSymbolicFactorOptions& options) {
  const auto factored = NorvFactor(type, a.matrix(), options, DefaultNumericFactorOptions<T>);
  EXPECT_LE(SolveError(factored, Meaning(a.matrix())), ToleranceFor<T>(type))
      << "type " << int(type);
  NorvCleanup(factored);
}

NORV_TYPED_SUITE(EngineTypes);

TYPED_TEST(EngineTypes, FactorsLargeSupernodesAndDeepTrees) {
  using T = TypeParam;
  const ThreadCount threads(8);
  Random random(3);
  for (const NorvFactorizationType type : kSymmetricTypes) {
    const Spectrum spectrum = SpectrumFor(type);
    // Only the bordered matrix is stored in blocks. The cubic grid below has 11 * 11 * 11 = 1331
    // vertices, which three does not divide.
    const int blockSize = random.chance(0.5) ? 1 : 3;
    Sparse<T> bordered =
        StoreTriangle<T>(RandomHermitian<T>(BorderedBlocks(), spectrum, random), true, blockSize);
    Sparse<T> grid = StoreTriangle<T>(RandomHermitian<T>(CubicGrid(11), spectrum, random), false);
    const Watch watch;
    ExpectSolved(type, bordered, InNaturalOrder(watch.options()));
    ExpectSolved(type, grid, watch.options());
    if (type == NorvFactorizationLLT)  // The one kernel that works differently on its own.
      ExpectSolved(type, bordered, InNaturalOrder({.flags = NorvFlagSingleThread}));
  }
}

// Most columns go up several levels, and supernodes that work at once pass them on.
TYPED_TEST(EngineTypes, DelaysMostColumnsThroughManyLevels) {
  using T = TypeParam;
  const ThreadCount threads(8);
  Random random(7);
  const Graph graph = CubicGrid(12);
  const Watch watch;
  Sparse<T> a = StoreTriangle<T>(RandomHermitian<T>(graph, Spectrum::kMostlyDelaying, random));
  auto factored = NorvFactor(NorvFactorizationLDLTTPP, a.matrix(), watch.options(),
                             DefaultNumericFactorOptions<T>);
  // Each round checks the factor from the round before and then refactors with new values on the
  // same graph. The sequence moves between many delayed columns and few, reusing one object
  // throughout, and the last result is checked after the loop.
  for (const Spectrum spectrum : {Spectrum::kMostlyDelaying, Spectrum::kDelaying,
                                  Spectrum::kMostlyDelaying, Spectrum::kDefinite}) {
    EXPECT_LE(RefinedSolveError(factored, Meaning(a.matrix())),
              ToleranceFor<T>(NorvFactorizationLDLTTPP));
    a = StoreTriangle<T>(RandomHermitian<T>(graph, spectrum, random));
    NorvRefactor(a.matrix(), &factored);
  }
  EXPECT_LE(RefinedSolveError(factored, Meaning(a.matrix())),
            ToleranceFor<T>(NorvFactorizationLDLTTPP));
  NorvCleanup(factored);
}

TEST(Engine, StopsAtAFailureAnywhereAndCanRunAgain) {
  const ThreadCount threads(8);
  Random random(4);
  const Graph graph = BorderedBlocks();
  Sparse<double> a =
      StoreTriangle<double>(RandomHermitian<double>(graph, Spectrum::kDefinite, random));
  const Watch watch;
  auto factored = NorvFactor(NorvFactorizationLLT, a.matrix(), InNaturalOrder(watch.options()), {});
  // A step of 37 gives 15 columns, from 0 to 518. They fall in both large leaves, among the small
  // leaves and in the root.
  for (int column = 0; column < graph.order; column += 37) {
    // The first entry stored in a column is its diagonal. Negating it makes the matrix indefinite,
    // so a Cholesky factorization must fail.
    double& diagonal = a.values[a.pointers[column]];
    diagonal = -diagonal;
    NorvRefactor(a.matrix(), &factored);
    EXPECT_EQ(factored.statusCode, NorvStatusEliminationFailed) << "column " << column;
    // Restores the entry through the same reference, so each round has just one bad column and the
    // matrix is definite again after the loop.
    diagonal = -diagonal;
  }
  NorvRefactor(a.matrix(), &factored);
  // The same object must give an accurate factor after all those failures.
  EXPECT_LE(SolveError(factored, Meaning(a.matrix())), ToleranceFor<double>(NorvFactorizationLLT));
  NorvCleanup(factored);
}

TEST(Engine, StopsWhenABlockCannotGrow) {
  const ThreadCount threads(8);
  Random random(5);
  Sparse<double> a = StoreTriangle<double>(
      RandomHermitian<double>(CubicGrid(11), Spectrum::kMostlyDelaying, random));
  const Watch watch;
  auto factored = NorvFactor(NorvFactorizationLDLTTPP, a.matrix(), watch.options(), {});
  // With 0 the first block that needs to grow is refused. With 3 and 10 some have grown before the
  // refusal, so the engine has to stop with work already under way.
  for (const int grownBlocks : {0, 3, 10}) {
    watch.refuseAfter(1 + grownBlocks);  // The first allocation is the workspace.
    NorvRefactor(a.matrix(), &factored);
    EXPECT_EQ(factored.statusCode, NorvStatusEliminationFailed);
  }
  NorvCleanup(factored);
}

TEST(Engine, MakesDoWithTheThreadsItGets) {
  Random random(6);
  Sparse<double> a =
      StoreTriangle<double>(RandomHermitian<double>(BorderedBlocks(), Spectrum::kDefinite, random));
  const Triplets meaning = Meaning(a.matrix());
  // The analysis sees three threads, and the factorizations below run with two, with 64 and with a
  // team of one, so none can count on the number it was analysed for.
  const ThreadCount atAnalysis(3);
  const auto symbolic = NorvFactor(NorvFactorizationLLT, a.matrix().structure, InNaturalOrder());
  const auto factorWith = [&](int count, int activeLevels) {
    const ThreadCount threads(count);
    omp_set_max_active_levels(activeLevels);  // At 0, a team has one thread whatever it asks for.
    const auto factored = NorvFactor(symbolic, a.matrix());
    EXPECT_LE(SolveError(factored, meaning), ToleranceFor<double>(NorvFactorizationLLT));
    // The factorization must leave the calling thread's own OpenMP setting as it found it.
    EXPECT_EQ(omp_get_max_threads(), count);
    NorvCleanup(factored);
  };
  {
    // The three callers factor at the same time from one symbolic factorization. The threads join
    // at the end of this scope, and only then may it be cleaned up.
    const std::jthread callers[] = {std::jthread(factorWith, 2, 1), std::jthread(factorWith, 64, 1),
                                    std::jthread(factorWith, 3, 0)};
  }
  NorvCleanup(symbolic);
}

}  // namespace
}  // namespace norv::test
