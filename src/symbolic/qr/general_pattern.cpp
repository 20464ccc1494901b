/*
 * Turns a stored structure of any kind into a general pattern, returned with the block that holds
 * its arrays. A symmetric one is expanded from its triangle; the others go through SelectBlocks,
 * which also needs a scratch slot for each row. A failed allocation is reported and gives an empty
 * result.
 */
#include "symbolic/qr/general_pattern.h"

#include "core/error_frame.h"
#include "symbolic/triangle_expansion.h"

namespace norv {

Allocation AllocateToNormalise(NorvMatrixKind kind, CheckedSize bytes,
                               const NorvSymbolicFactorOptions& options) {
  Allocation block(options, bytes);
  if (block) return block;
  const ErrorFrame errors(options.errorHandler);
  if (kind == NorvSymmetric) {
    errors.report("Failed to allocate workspace for symbolic factorization of size %ld",
                  block.size());
  } else {
    errors.report("Failed to allocate workspace of size %ld\n", block.size());
  }
  return block;
}

OwnedPattern NormalisePattern(const NorvMatrixStructure& stored,
                              const NorvSymbolicFactorOptions& options) {
  const NorvMatrixKind kind = stored.attributes.kind;
  const CheckedSize starts = CheckedSize(stored.columnCount) + (kind == NorvSymmetric ? 2 : 1);
  // A symmetric structure with 3 columns and 4 entries reserves 5 starts and 8 row indices, 72
  // bytes.
  Allocation memory = AllocateToNormalise(
      kind, starts * sizeof(int64_t) + GeneralEntryBound(stored) * sizeof(int32_t), options);
  if (!memory) return {};
  Carver storage(memory);
  if (kind == NorvSymmetric)
    return {std::move(memory), ExpandTrianglePattern(stored, {}, Diagonal::kKeep, storage)};

  // Kept apart from the result, so that it is freed on return.
  const Allocation scratch =
      AllocateToNormalise(kind, CheckedSize(stored.rowCount) * sizeof(int64_t), options);
  if (!scratch) return {};
  const auto slotOfRow = Carver(scratch).take<int64_t>(stored.rowCount);
  return {std::move(memory), SelectBlocks(stored, storage, slotOfRow, [](auto...) {})};
}

}  // namespace norv
