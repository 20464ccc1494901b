// Bringing an LU factorization up to date after a few entries of its matrix have changed.
#pragma once

#include <norv/factorization.h>

#include <cstdint>

/// Makes Factorization that of Update, recomputing only what the changed entries reach. The result
/// is its statusCode. Every handle that shares the storage sees the new factor.
///
/// Update is the whole new matrix, with the pattern that was analysed. updateIndices holds
/// updateCount (row, column) pairs: the scalar entries of its stored arrays that have changed.
/// Pairs may repeat, and those in ignored rows or columns are passed over. updateMode has no
/// effect. The thresholds and the scale factors stay as they are, so after changes by many orders
/// of magnitude an equilibrated matrix is better served by NorvRefactor.
///
/// A pair that is not an entry of Update is reported to the errorHandler before anything is
/// changed, and gives NorvStatusBadArgument. Otherwise the update fails as NorvRefactor would. A
/// failed factorization stays failed, whatever the update, until it is refactored.
///
/// Stops the process if the factorization is not LU, or if Update differs from the analysed matrix
/// in its shape, its block size or in being transposed.
template <typename T>
NORV_API void NorvUpdateFactor(uint8_t updateMode, NorvOpaqueFactorization<T>* Factorization,
                               int updateCount, const int* updateIndices, NorvMatrix<T> Update);
