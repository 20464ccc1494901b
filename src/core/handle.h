// What lies behind the public handles, as far as all families of factorizations agree on it.
//
//   factorization --numericData--> FactorStorageHeader, then the family's storage
//        |
//   symbolic handle --symbolicData--> SymbolicRecordHeader, then the family's record
//
// A handle holds one reference through each of these pointers that is not NULL, whatever its
// status.
#pragma once

#include "core/checked_size.h"
#include "core/error_frame.h"
#include "dense/element.h"

#include <norv/factorization.h>
#include <norv/symbolic.h>

#include <atomic>
#include <cstdint>

namespace norv {

class ReferenceCount {
 public:
  void retain() { count_.fetch_add(1); }

  // True for the last reference. The decrement publishes this thread's use of the object to
  // whichever thread goes on to free it.
  [[nodiscard]] bool release() { return count_.fetch_sub(1) == 1; }

 private:
  std::atomic<int32_t> count_ = 1;
};

// The base of every symbolic record. Only the count changes after the analysis.
struct SymbolicRecordHeader {
  NorvSymbolicFactorOptions options;
  mutable ReferenceCount referenceCount = {};
};

// The base of every factor storage.
struct FactorStorageHeader {
  NorvNumericFactorOptions options;
  ReferenceCount referenceCount = {};

  // Whether the last attempt to write the factor succeeded. Each handle to the storage keeps its
  // own status, so that cannot tell of a failure through another handle.
  bool complete = false;
};

template <typename Record = SymbolicRecordHeader>
const Record& RecordOf(const NorvOpaqueSymbolicFactorization& symbolic) {
  return *static_cast<const Record*>(symbolic.symbolicData);
}

template <typename Storage = FactorStorageHeader, Element T>
Storage& StorageOf(const NorvOpaqueFactorization<T>& factored) {
  return *static_cast<Storage*>(factored.numericData);
}

inline const NorvSymbolicFactorOptions& OptionsOf(const NorvOpaqueSymbolicFactorization& symbolic) {
  return RecordOf(symbolic).options;
}

inline bool IsValid(const NorvOpaqueSymbolicFactorization& symbolic) {
  return symbolic.statusCode == NorvStatusSuccess && symbolic.symbolicData;
}

// Without a valid analysis there is no handler to reach, so any report stops the process.
inline ErrorFrame ErrorsOf(const NorvOpaqueSymbolicFactorization& symbolic) {
  return ErrorFrame(IsValid(symbolic) ? OptionsOf(symbolic).errorHandler : nullptr);
}

// Ends every pass that has written to the factor, successful or not.
template <Element T>
void ConcludeFactoring(NorvOpaqueFactorization<T>& factored, NorvStatusCode status) {
  factored.statusCode = status;
  StorageOf(factored).complete = status == NorvStatusSuccess;
}

// Looks at the handle alone, so it may be asked while another thread refactors.
template <Element T>
bool IsComplete(const NorvOpaqueFactorization<T>& factored) {
  return IsValid(factored.symbolicFactorization) && factored.statusCode == NorvStatusSuccess &&
         factored.numericData;
}

// What anything that reads the factor must ask first.
template <Element T>
bool HoldsFactor(const NorvOpaqueFactorization<T>& factored) {
  return IsComplete(factored) && StorageOf(factored).complete;
}

template <Element T>
bool CheckComplete(const NorvOpaqueFactorization<T>& factored) {
  return HoldsFactor(factored) ||
         ErrorsOf(factored.symbolicFactorization)
             .refuse("%s does not hold a completed matrix factorization.\n", "Factored");
}

// The result of a call that made nothing.
template <Element T>
NorvOpaqueFactorization<T> EmptyFactorization(NorvStatusCode status) {
  return {.statusCode = status, .symbolicFactorization = {.statusCode = status}};
}

// Refuses a matrix that cannot be the analysed one. `owner` is the message's name for the analysis.
template <Element T>
bool CheckMatchesAnalysis(const NorvMatrix<T>& matrix,
                          const NorvOpaqueSymbolicFactorization& symbolic, const char* owner,
                          const ErrorFrame& errors, const char* name = "Matrix") {
  const NorvStructureFor<T>& s = matrix.structure;
  return (s.rowCount == symbolic.rowCount && s.columnCount == symbolic.columnCount &&
          s.blockSize == symbolic.blockSize &&
          s.attributes.transposed == symbolic.attributes.transposed) ||
         errors.refuse("%s does not match that used for symbolic factorization stored in %s.\n",
                       name, owner);
}

// The analysis states sizes for the two real types; a complex one needs twice that of its
// precision.
template <Element T>
uint64_t BytesFor(uint64_t singleBytes, uint64_t doubleBytes) {
  const uint64_t real = kIsDoublePrecision<T> ? doubleBytes : singleBytes;
  return (CheckedSize(real) * (kIsComplex<T> ? 2 : 1)).value();
}

template <Element T>
uint64_t FactorBytes(const NorvOpaqueSymbolicFactorization& symbolic) {
  return BytesFor<T>(symbolic.factorBytesSingle, symbolic.factorBytesDouble);
}

template <Element T>
uint64_t WorkspaceBytes(const NorvOpaqueSymbolicFactorization& symbolic) {
  return BytesFor<T>(symbolic.workspaceBytesSingle, symbolic.workspaceBytesDouble);
}

template <Element T>
CheckedSize SolveWorkspaceBytes(const NorvOpaqueFactorization<T>& factored, int rightHandSides) {
  return CheckedSize(factored.solveWorkspacePerRightHandSide) * rightHandSides +
         factored.solveWorkspaceBase;
}

}  // namespace norv
