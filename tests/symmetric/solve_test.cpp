// The solve with a symmetric factorization: views, and the shapes that operands come in.

#include "symmetric/problems.h"

#include <norv/norv.h>
#include "support/factored.h"

namespace norv::test {
namespace {

// Factors one random Hermitian matrix per symmetric type, plus a TPP case with a mostly delaying
// spectrum, and solves with it through several views, layouts and numbers of right-hand sides.
// Each system is solved out of place with the caller's workspace and then in place. The backward
// error judges the first solve, and the second must equal it.
NORV_TYPED_SUITE(SymmetricSolve);

TYPED_TEST(SymmetricSolve, EveryViewSolvesItsSystemForOperandsOfEveryLayout) {
  using T = TypeParam;
  Random random(1);
  const Graph graph = RandomGraph(120, 2.5, random);
  std::vector<std::pair<NorvFactorizationType, Spectrum>> cases;
  for (const NorvFactorizationType type : kSymmetricTypes)
    cases.emplace_back(type, SpectrumFor(type));
  cases.emplace_back(NorvFactorizationLDLTTPP, Spectrum::kMostlyDelaying);
  for (const auto& [type, spectrum] : cases) {
    Sparse<T> a = StoreTriangle<T>(RandomHermitian<T>(graph, spectrum, random));
    const NorvMatrix<T> matrix = Viewed(a.matrix(), kViews[type % 3]);
    const auto factored = NorvFactor(type, matrix);
    for (const View view : kViews) {
      const auto handle = NewView(factored, view);
      // The factorization stands for the matrix as viewed, so its meaning is taken first and the
      // handle's view is applied on top.
      const Triplets system = Viewed(Meaning(matrix), view);
      for (const Layout layout : kLayouts) {
        for (const int count : {1, 5}) {
          SCOPED_TRACE(testing::PrintToString(std::tuple(+type, int(view), int(layout), count)));
          const Dense b = RandomDense<T>(graph.order, count, random);
          Panel<T> source(b, kLayouts[random.integer(0, 2)]);
          Panel<T> x(graph.order, count, layout), inPlace(b, layout);
          Buffer workspace(handle.solveWorkspacePerRightHandSide * count);
          NorvSolve(handle, source.matrix(), x.matrix(), workspace.data());
          NorvSolve(handle, inPlace.matrix());
          EXPECT_LE(BackwardError(system, x.value(), b), ToleranceFor<T>(type));
          // Exact equality, even where source and x differ in layout.
          EXPECT_EQ(inPlace.value(), x.value());
          EXPECT_EQ(source.value(), b);
        }
      }
      NorvCleanup(handle);
    }
    NorvCleanup(factored);
  }
}

}  // namespace
}  // namespace norv::test
