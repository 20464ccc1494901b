/*
 * Runs the symbolic phase of QR and states how much memory the numeric phase needs. The stored
 * structure is normalised to a general pattern, paired with its transpose, thinned by the ignore
 * list and turned so that it has no more columns than rows. The record is then built from it, and
 * the sizes are computed last because they read the finished record. Failures travel as status
 * codes up to AnalyseQR, which puts them in the object it returns. The record is reference counted
 * and is given up again if the sizes overflow.
 */
#include "symbolic/qr/analysis.h"

#include "core/attributes.h"
#include "dense/householder.h"
#include "symbolic/analysis.h"
#include "symbolic/qr/general_pattern.h"
#include "symbolic/qr/record_builder.h"

#include <algorithm>

namespace norv {
namespace {

// What FactorQRFronts carves and, unless the matrix is stored that way round, its adjoint, whose
// values are given eight times the room that they take.
SizeByPrecision ComputeQRWorkspaceSizes(const NorvOpaqueSymbolicFactorization& symbolic,
                                        int64_t entryCount) {
  const auto& record = RecordOf<QRSymbolicRecord>(symbolic);
  // Starting from CheckedSize keeps the arithmetic checked, so an overflow shows up in StateSizes
  // and needs no test here.
  const CheckedSize widest = record.maxFrontColumns;
  CheckedSize elements = widest * dense::FactorLQBlockSize() + record.contributionStackSize;
  CheckedSize bytes = CheckedSize(FactoredColumnsOf(symbolic)) * sizeof(int32_t) +
                      CheckedSize(record.frontCount) * sizeof(void*) +
                      CheckedSize(record.maxFrontRows) * 2 + 40;
  // Without Q the factor is sized by rStorageCount instead of by whole fronts, so the workspace
  // needs room for the largest front.
  if (!KeepsQ(symbolic)) elements += widest + record.maxFrontSize;
  if (!record.storedColumnsAreRows) {
    // Values are counted per scalar: 100 entries of 2 x 2 blocks add 100 * 8 * 2 * 2 = 3200
    // elements. The index arrays below count blocks and do not grow with the block size.
    elements += CheckedSize(entryCount) * 8 * symbolic.blockSize * symbolic.blockSize;
    bytes += CheckedSize(symbolic.rowCount) * sizeof(int64_t) +
             CheckedSize(entryCount) * sizeof(int32_t) + 24;
  }
  return ForBothPrecisions(elements, bytes);
}

// What LayOutQRFactorStorage carves, and some room to spare.
SizeByPrecision ComputeQRFactorSizes(const NorvOpaqueSymbolicFactorization& symbolic) {
  const auto& record = RecordOf<QRSymbolicRecord>(symbolic);
  // The last entry of frontColumnStart is the sum of the column counts of all fronts, so keeping Q
  // adds one element for each column of each front.
  const CheckedSize fronts =
      KeepsQ(symbolic) ? record.frontStorageCount + record.frontColumnStart[record.frontCount]
                       : record.rStorageCount;
  const Shape shape = StoredShape(symbolic);
  return ForBothPrecisions(
      fronts + std::min(shape.rows, shape.columns) + CheckedSize(record.maxFrontRows) * 2,
      (CheckedSize(record.frontCount) + 1) * sizeof(void*) + 96);
}

// Gives up the record if the sizes overflow.
NorvStatusCode StateSizes(NorvOpaqueSymbolicFactorization& symbolic, int64_t entryCount,
                          const ErrorFrame& errors) {
  const SizeByPrecision workspace = ComputeQRWorkspaceSizes(symbolic, entryCount);
  const SizeByPrecision factor = ComputeQRFactorSizes(symbolic);
  if (workspace.overflowed() || factor.overflowed()) {
    // The release finds the record through symbolicData, so the pointer is cleared afterwards.
    // Clearing it keeps the failed result from pointing at a record it no longer holds.
    ReleaseQRSymbolicRecord(symbolic);
    symbolic.symbolicData = nullptr;
    return errors.fail(NorvStatusIncomplete,
                       "Overflow calculating workspace required for numeric QR factorization.");
  }
  WriteSizes(symbolic, workspace, factor);
  return NorvStatusSuccess;
}

NorvStatusCode RunAnalysis(NorvOpaqueSymbolicFactorization& symbolic,
                           const NorvMatrixStructure& structure,
                           const NorvSymbolicFactorOptions& options) {
  const ErrorFrame errors(options.errorHandler);
  if (!CheckKind(structure, errors)) return NorvStatusBadArgument;
  const OwnedPattern general = NormalisePattern(structure, options);
  if (!general) return NorvStatusIncomplete;
  const int64_t entryCount = EntryCount(general.pattern);

  const Allocation transpose(options, CheckedSize(entryCount) * sizeof(int32_t) +
                                          (CheckedSize(structure.rowCount) + 2) * sizeof(int64_t));
  if (!transpose) {
    return errors.fail(NorvStatusIncomplete,
                       "Failed to allocate workspace for symbolic factorization of size %ld.",
                       transpose.size());
  }
  Carver carve(transpose);
  // The pattern owns neither of its two lists, so `general` and `transpose` must stay alive until
  // the record is built.
  FactoredPattern pattern =
      AsStored(general.pattern, TransposePattern(general.pattern, carve, [](auto...) {}));

  // The ignore list speaks of the matrix that the structure stands for.
  if (structure.attributes.transposed) pattern.transpose();
  // This has to come before the next turn, since ApplyIgnoreList takes the first indices for rows
  // and also lowers the counts compared below.
  if (const NorvStatusCode status = ApplyIgnoreList(pattern, options)) return status;
  // The counts leave out ignored scalars: a 5 x 6 matrix with two columns ignored has 4 columns
  // against 5 rows and is not turned.
  if (pattern.columns.count > pattern.rows.count) pattern.transpose();

  if (const NorvStatusCode status = BuildQRSymbolicRecord(symbolic, pattern, options))
    return status;
  // Normalising an ordinary structure to a different number of entries means that its stored
  // values do not match the analysed pattern one for one.
  static_cast<QRSymbolicRecord*>(symbolic.symbolicData)->needsCleanup =
      structure.attributes.kind == NorvOrdinary && entryCount != EntryCount(structure);
  return StateSizes(symbolic, entryCount, errors);
}

}  // namespace

NorvOpaqueSymbolicFactorization AnalyseQR(NorvFactorizationType type,
                                          const NorvMatrixStructure& structure,
                                          const NorvSymbolicFactorOptions& options) {
  NorvOpaqueSymbolicFactorization symbolic = BeginAnalysis(type, structure);
  symbolic.attributes.kind = structure.attributes.kind;
  symbolic.statusCode = RunAnalysis(symbolic, structure, options);
  return symbolic;
}

void ReleaseQRSymbolicRecord(const NorvOpaqueSymbolicFactorization& symbolic) {
  const auto& record = RecordOf<QRSymbolicRecord>(symbolic);
  if (!record.referenceCount.release()) return;
  // The record itself lies at symbolicData, so that block goes last; otherwise frontPivotStart
  // would be read from freed memory.
  record.options.release(record.frontPivotStart);
  record.options.release(symbolic.symbolicData);
}

}  // namespace norv
