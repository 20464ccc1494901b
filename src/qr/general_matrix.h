// Brings a matrix of any kind into the form that the fronts are assembled from.
#pragma once

#include "core/allocation.h"
#include "core/carver.h"
#include "dense/element.h"

#include <norv/matrix.h>

#include <optional>

namespace norv {

// The sum of the blocks listed, whatever the attributes of the pattern say.
template <Element T>
struct GeneralMatrix {
  NorvMatrixStructure pattern;
  const T* values;
  Allocation memory = {};  // Empty unless the arrays are the matrix's own.
};

// The values that go with NormalisePattern. Reports a failure.
template <Element T>
std::optional<GeneralMatrix<T>> NormaliseMatrix(const NorvMatrix<T>& stored,
                                                const NorvSymbolicFactorOptions& options);

// The adjoint, carved from `storage`.
template <Element T>
GeneralMatrix<T> CopyTransposedMatrix(const GeneralMatrix<T>& matrix, Carver& storage);

}  // namespace norv
