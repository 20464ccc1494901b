// NorvRefactor. Its refusals never reach an error handler: they log and stop.

#include "core/allocation.h"
#include "core/handle.h"
#include "direct/family.h"

#include <norv/factorization.h>

using namespace norv;

namespace {

// `name` is what the message calls the handle.
template <Element T>
void RequireStorage(const NorvOpaqueFactorization<T>& factored, const char* name) {
  // Looks at the analysis and the storage but not at the status of the factorization itself. A
  // handle whose last numeric attempt failed can therefore be refactored, as long as it kept its
  // storage.
  if (IsValid(factored.symbolicFactorization) && factored.numericData) return;
  Stop("%s does not hold a completed matrix factorization.\n", name);
}

}  // namespace

template <typename T>
void NorvRefactor(NorvMatrix<T> Matrix, NorvOpaqueFactorization<T>* Factored,
                  NorvNumericFactorOptions options, void* workspace) {
  // The checks below return a bool that is ignored, which works only because a refusal through
  // this default frame does not return.
  const ErrorFrame stop;
  const NumericOperations<T> family = OperationsOf(*Factored);
  CheckMatchesAnalysis(Matrix, Factored->symbolicFactorization, "Factored->symbolicFactorization",
                       stop);
  RequireStorage(*Factored, "Factored");
  family.accepts(Matrix, options, stop);
  family.refactor(Matrix, *Factored, options, workspace);
}

template <typename T>
void NorvRefactor(NorvMatrix<T> Matrix, NorvOpaqueFactorization<T>* Factored,
                  NorvNumericFactorOptions options) {
  const NorvOpaqueSymbolicFactorization& symbolic = Factored->symbolicFactorization;
  // Comes before the allocation, which takes its options and its size from the analysis. Whether
  // there is numeric storage is checked later, by the overload called at the end.
  if (!IsValid(symbolic))
    Stop("Factorization does not hold a valid symbolic matrix factorization.\n");
  const Allocation workspace(OptionsOf(symbolic), WorkspaceBytes<T>(symbolic));
  if (!workspace) {
    // Running out of memory does not stop the program, unlike the refusals: it goes to the
    // analysis' error handler. The storage is kept, so the call can be tried again.
    Factored->statusCode = NorvStatusIncomplete;
    ErrorsOf(symbolic).report("Failed to allocate workspace of size %ld.", workspace.size());
    return;
  }
  NorvRefactor(Matrix, Factored, options, workspace.data());
}

template <typename T>
void NorvRefactor(NorvMatrix<T> Matrix, NorvOpaqueFactorization<T>* Factored, void* workspace) {
  // Must precede the next line, which reads the options of the previous factoring out of the
  // storage. They are passed on by value, so the new run works from its own copy.
  RequireStorage(*Factored, "Factored");
  NorvRefactor(Matrix, Factored, StorageOf(*Factored).options, workspace);
}

template <typename T>
void NorvRefactor(NorvMatrix<T> Matrix, NorvOpaqueFactorization<T>* Factored) {
  RequireStorage(*Factored, "Factorization");
  NorvRefactor(Matrix, Factored, StorageOf(*Factored).options);
}

#define NORV_INSTANTIATE(T, Suffix)                                                                \
  template void NorvRefactor(NorvMatrix<T>, NorvOpaqueFactorization<T>*);                          \
  template void NorvRefactor(NorvMatrix<T>, NorvOpaqueFactorization<T>*,                           \
                             NorvNumericFactorOptions);                                            \
  template void NorvRefactor(NorvMatrix<T>, NorvOpaqueFactorization<T>*, void*);                   \
  template void NorvRefactor(NorvMatrix<T>, NorvOpaqueFactorization<T>*, NorvNumericFactorOptions, \
                             void*);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)
