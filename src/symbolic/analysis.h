// The course that the symmetric and the LU analysis both take: check, allocate one workspace, build
// the record in it, and state the sizes of the numeric phase. Each supplies its steps as a table.
#pragma once

#include "core/allocation.h"
#include "core/checked_size.h"

#include <norv/symbolic.h>

#include <cstddef>
#include <span>

namespace norv {

// A byte count for 4-byte and for 8-byte elements.
struct SizeByPrecision {
  CheckedSize singleBytes;
  CheckedSize doubleBytes;

  bool overflowed() const { return singleBytes.overflowed() || doubleBytes.overflowed(); }
};

inline SizeByPrecision ForBothPrecisions(CheckedSize elements, CheckedSize bytes) {
  return {elements * sizeof(float) + bytes, elements * sizeof(double) + bytes};
}

// Puts sizes that have not overflowed into the handle.
void WriteSizes(NorvOpaqueSymbolicFactorization& symbolic, SizeByPrecision workspace,
                SizeByPrecision factor);

struct AnalysisSteps {
  // Reports what the family refuses before anything is allocated, and then returns false.
  bool (*accepts)(const NorvMatrixStructure&, const NorvSymbolicFactorOptions&);

  CheckedSize (*analysisWorkspaceBytes)(const NorvMatrixStructure&,
                                        const NorvSymbolicFactorOptions&);

  // Sets symbolic.symbolicData to a new record; or reports, keeps nothing and returns the failure.
  NorvStatusCode (*buildRecord)(NorvOpaqueSymbolicFactorization& symbolic,
                                const NorvMatrixStructure&, const NorvSymbolicFactorOptions&,
                                std::span<std::byte> workspace);

  // These three are given a handle with a record.
  SizeByPrecision (*numericWorkspaceBytes)(const NorvOpaqueSymbolicFactorization&);
  SizeByPrecision (*factorBytes)(const NorvOpaqueSymbolicFactorization&);
  void (*releaseRecord)(const NorvOpaqueSymbolicFactorization&);  // Drops one reference.

  NorvStatusCode statusAfterSizeOverflow;
};

// The handle that an analysis starts from: incomplete, with an Auto type resolved, and of the
// attributes only the transposed bit.
NorvOpaqueSymbolicFactorization BeginAnalysis(NorvFactorizationType type,
                                              const NorvMatrixStructure& structure);

NorvOpaqueSymbolicFactorization Analyse(const AnalysisSteps& steps, NorvFactorizationType type,
                                        const NorvMatrixStructure& structure,
                                        const NorvSymbolicFactorOptions& options);

// The analysis inside a one-shot factorization. It leaves its workspace for the numeric phase to
// reuse, and has its own words and statuses for overflows. The handle's status stays incomplete
// unless `status` is success.
struct OneShotAnalysis {
  NorvStatusCode status;
  NorvOpaqueSymbolicFactorization symbolic;
  Allocation workspace;
};
OneShotAnalysis AnalyseForOneShot(const AnalysisSteps& steps, NorvFactorizationType type,
                                  const NorvMatrixStructure& structure,
                                  const NorvSymbolicFactorOptions& options);

}  // namespace norv
