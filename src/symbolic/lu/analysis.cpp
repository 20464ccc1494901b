// The LU analysis: put entries on the diagonal, find the block triangular form, order each diagonal
// block, and work out the fronts and what they send one another.

#include "symbolic/lu/analysis.h"

#include "core/sparse_matrix.h"
#include "symbolic/lu/amalgamation.h"
#include "symbolic/lu/block_patterns.h"
#include "symbolic/lu/block_triangular.h"
#include "symbolic/lu/singletons.h"
#include "symbolic/lu/sizes.h"
#include "symbolic/lu/supernodal_structure.h"
#include "symbolic/lu/update_lists.h"
#include "symbolic/maximum_transversal.h"
#include "symbolic/option_checks.h"
#include "symbolic/ordering/dispatcher.h"

namespace norv {
namespace {

// Keeps the relative order of both groups. An ignore list implies a block size of 1.
void MoveIgnoredToEnd(Permutation lines, std::span<const uint8_t> ignored) {
  // An empty mask means that nothing is ignored, and the order stays as it is.
  if (!ignored.empty()) PutTakingPartFirst(lines, [&](int line) { return ignored[line] == 0; });
}

// The columns without what is ignored, repeated or outside the matrix, otherwise in storage order.
IndexLists ActiveColumns(const NorvMatrixStructure& structure, const LUSymbolicRecord& record,
                         Carver& storage) {
  const IndexLists columns = {storage.take<int64_t>(CheckedSize(structure.columnCount) + 1),
                              storage.take<int32_t>(EntryCount(structure))};

  // The latest column that lists each row. Ignored rows look as if they had been listed already.
  const auto listedIn = Carver(storage).takeFilled<int32_t>(structure.rowCount, -1);
  // A mark of columnCount is above each j, so the test below drops these rows in all columns. This
  // relies on the row order having the ignored rows last.
  for (const int row : record.rowOrder.subspan(record.blockDimension))
    listedIn[row] = structure.columnCount;

  int64_t count = 0;
  for (int j = 0; j < structure.columnCount; ++j) {
    columns.start[j] = count;
    // An ignored column still gets its start, and so an empty list.
    if (record.columnPosition[j] >= record.blockDimension) continue;
    for (const int row : RowsOf(structure, j)) {
      // The range test must come first, since the row is then used as an index. A row marked 3 is
      // skipped when it repeats in column 3 and taken again in column 4.
      if (!InRange(row, structure.rowCount) || listedIn[row] >= j) continue;
      listedIn[row] = j;
      columns.index[count++] = row;
    }
  }
  columns.start.back() = count;
  return columns;
}

// Transposes the lists by counting, so that each row has its columns in increasing order. Both
// lists use matrix numbers, not positions, and thus stay valid while the orders change.
IndexLists RowsFromColumns(const PermutedPattern& pattern, Carver& storage) {
  return GatherLists(pattern.rows.size(), storage, [&](const auto& add) {
    for (int j = 0; j < pattern.columns.size(); ++j) {
      for (const int row : pattern.columns.entries[j]) add(row, j);
    }
  });
}

// Fills a new record. A phase that fails has reported why.
class RecordBuilder {
 public:
  // The pattern is built on views of the record's arrays, so permuting it writes straight to the
  // record. `options_` refers to the record's own options and must be declared before the members
  // that are built from it.
  RecordBuilder(const NorvMatrixStructure& structure, NorvFactorizationType type,
                LUSymbolicRecord& record)
      : structure_(structure),
        type_(type),
        record_(record),
        options_(record.options),
        errors_(options_.errorHandler),
        memory_(options_),
        pattern_{{{record.rowPosition, record.rowOrder}},
                 {{record.columnPosition, record.columnOrder}}} {}

  // The steps depend on one another: the square part gives the ignored counts, the first orders
  // need those, and the active columns need the orders. The patterns stored by position come after
  // the fronts, whose merging still moves positions. Steps that take the workspace by value give
  // their space back on return; the active columns are carved from it for good.
  NorvStatusCode build(Carver work) {
    if (!takeSquarePart(work) || !takeFirstOrders(work)) return NorvStatusBadArgument;
    pattern_.columns.entries = ActiveColumns(structure_, record_, work);

    const NorvStatusCode ordered = hasUserOrdering() ? findUsersBlocks(work) : order(work);
    if (ordered != NorvStatusSuccess) return ordered;

    if (!formFronts(work) || !BuildRowPattern(structure_, record_, memory_, work) ||
        !BuildCouplingPattern(pattern_, record_, memory_)) {
      return NorvStatusIncomplete;
    }
    if (!CountLUValues(structure_.blockSize, record_))
      return errors_.fail(NorvStatusIncomplete, "factor size calculation overflowed\n");
    return NorvStatusSuccess;
  }

 private:
  bool hasUserOrdering() const { return options_.orderMethod == NorvOrderMethodUser; }

  // Takes the ignore list, which must leave a square. Only a list with repeats can pass the
  // first test of that and fail the second.
  bool takeSquarePart(Carver work) {
    const Shape shape = StoredShape(structure_);
    const int64_t lines = int64_t{shape.rows} + shape.columns;
    const auto list = IgnoreListOf(options_);
    // Must precede markIgnored(), which uses the values as indices into the masks.
    if (std::ranges::any_of(list, [&](int value) { return value >= lines; }))
      return CheckIgnoreList(options_, lines, work);  // Names the culprit.

    const Shape listed = markIgnored(list);
    if (shape.rows - listed.rows != shape.columns - listed.columns) {
      return errors_.refuse(
          "Norv LU factorization only supports square matrices, but supplied matrix without "
          "any ignored rows and columns has shape %dx%d.\n",
          shape.rows - listed.rows, shape.columns - listed.columns);
    }
    // In a 5x5 matrix, naming row 1 twice and columns 0 and 3 once passes the first test with 3
    // and 3, but the masks leave 4 rows and 3 columns.
    if (shape.rows - record_.ignoredRowCount != shape.columns - record_.ignoredColumnCount) {
      return errors_.refuse(
          "After removing ignored rows and columns, resulting matrix is not square.\n");
    }
    return CheckIgnoreList(options_, lines, work);
  }

  // The list speaks of the matrix that the structure stands for, the masks of the stored one.
  // Returns how often a stored row and a stored column were named, repeats included.
  Shape markIgnored(std::span<const int32_t> list) {
    const int logicalRows = LogicalShape(structure_).rows;
    Shape listed = {0, 0};
    for (const int value : list) {
      const bool isRow = value < logicalRows;
      // If the structure has 4 stored rows and 6 stored columns and is transposed, it stands for 6
      // rows: value 2 is stored column 2, and value 7 is stored row 1.
      const bool isStoredRow = isRow != bool(structure_.attributes.transposed);
      const auto mask = isStoredRow ? record_.rowIgnoreMask : record_.columnIgnoreMask;
      mask[isRow ? value : value - logicalRows] = 1;
      ++(isStoredRow ? listed.rows : listed.columns);
    }
    // Counted from the masks, so that a repeated value counts once.
    record_.ignoredRowCount = int32_t(std::ranges::count(record_.rowIgnoreMask, 1));
    record_.ignoredColumnCount = int32_t(std::ranges::count(record_.columnIgnoreMask, 1));
    return listed;
  }

  // The caller's orders or the natural ones, with the square part first.
  bool takeFirstOrders(Carver work) {
    const int m = structure_.rowCount;
    // Without a user ordering the caller's array is at most an output, which order() fills, so it
    // must not be read here.
    const int32_t* const given = hasUserOrdering() ? options_.ordering : nullptr;
    if (given && (!CheckUserOrdering(options_, 0, m, work) ||
                  !CheckUserOrdering(options_, m, structure_.columnCount, work))) {
      return false;
    }
    // The caller's array holds m entries for the rows, then those for the columns.
    TakeUserOrdering(given, pattern_.rows);
    TakeUserOrdering(given ? given + m : nullptr, pattern_.columns);
    MoveIgnoredToEnd(pattern_.rows, record_.rowIgnoreMask);
    MoveIgnoredToEnd(pattern_.columns, record_.columnIgnoreMask);
    // The columns give the same number, as takeSquarePart() has checked.
    record_.blockDimension = m - record_.ignoredRowCount;
    return true;
  }

  NorvStatusCode findUsersBlocks(Carver work) {
    // No matching is sought for the caller's order, so each diagonal position must hold an entry
    // already; the first one without is reported.
    for (int k = 0; k < record_.blockDimension; ++k) {
      const auto rows = pattern_.columns.entriesAt(k);
      if (std::ranges::find(rows, record_.rowOrder[k]) != rows.end()) continue;
      return errors_.fail(NorvStatusBadArgument,
                          "User-supplied ordering does not place an entry on diagonal %d.", k);
    }
    const auto blockStart = FindBlockBoundaries(pattern_, record_.blockDimension, work);
    return storeBlocks(blockStart) ? NorvStatusSuccess : NorvStatusIncomplete;
  }

  NorvStatusCode order(Carver work) {
    // The lists by row last no longer than this phase's share of the workspace.
    PermutedPattern pattern = pattern_;
    // The copy has its own lists but shares the arrays of orders, so what the steps below permute
    // reaches the record.
    pattern.rows.entries = RowsFromColumns(pattern, work);

    // Singletons come off first, so the matching and the block search deal only with the middle
    // that is left.
    const auto middle = PeelSingletons(pattern, record_.blockDimension, work);
    if (!middle) return errors_.fail(NorvStatusSingular, "Matrix is structurally singular.");
    if (!FindMaximumTransversal(pattern, *middle, work)) {
      return errors_.fail(
          NorvStatusSingular,
          "Unable to construct maximal transversal, matrix is structurally singular.");
    }
    const auto blockStart = FindBlockTriangularForm(pattern, *middle, work);
    if (!storeBlocks(blockStart)) return NorvStatusIncomplete;
    // Each call gets the workspace by value, so the blocks use the same space in turn.
    for (int b = 0; b < record_.diagonalBlockCount; ++b) {
      if (!orderBlock(pattern, {blockStart[b], blockStart[b + 1]}, work))
        return NorvStatusIncomplete;
    }

    // These are positions, with the rows first. They are taken before the fronts are formed, so
    // later moves within the record do not show in them.
    if (options_.ordering) {
      std::ranges::copy(record_.rowPosition, options_.ordering);
      std::ranges::copy(record_.columnPosition, options_.ordering + structure_.rowCount);
    }
    return NorvStatusSuccess;
  }

  bool storeBlocks(std::span<int32_t> blockStart) {
    // With a dimension of 10 and starts 2, 5, 9 there are 2 leading singletons, 1 trailing one and
    // the blocks 2 to 4 and 5 to 8. The span needs at least one entry, as its ends are read.
    record_.leadingSingletonCount = blockStart.front();
    record_.trailingSingletonCount = record_.blockDimension - blockStart.back();
    record_.diagonalBlockCount = int32_t(blockStart.size() - 1);
    return memory_.assignCopy(record_.diagonalBlockStart, blockStart);
  }

  // Rows and columns move together, so that the matched entries stay on the diagonal.
  bool orderBlock(const PermutedPattern& pattern, IndexRange block, Carver work) const {
    NorvSymbolicFactorOptions options = options_;
    options.ordering = nullptr;  // The caller's array is for the ordering of the whole matrix.
    const Permutation local = {work.take<int32_t>(block.size()), work.take<int32_t>(block.size())};
    const NorvMatrixStructure symmetric = BuildBlockSymmetricPattern(pattern, block, work);
    if (!OrderForFactorization(type_, {}, local, options, symmetric)) return false;
    // The local positions count from the start of the block: 2 in a block that begins at 5 stands
    // for 7.
    pattern.permutePivots(block, local.position, work);
    return true;
  }

  bool delaysPivots() const { return type_ == NorvFactorizationLUThresholdPivoting; }

  bool sweep(ContributionGraph& graph, Carver work) {
    // Stays empty unless pivots can be delayed in an order that the caller gave.
    std::span<const bool> deadEnds;
    if (delaysPivots() && hasUserOrdering())
      deadEnds = FindComponentEnds(pattern_, {record_.middleBegin(), record_.middleEnd()}, work);
    const auto triangles = SplitLowerUpperPatterns(pattern_, record_.diagonalBlockStart, work);
    return BuildSupernodalLUStructure({triangles, structure_.blockSize, deadEnds}, record_, graph,
                                      memory_, work);
  }

  bool formFronts(Carver work) {
    // Carved here and not in sweep(), so that the graph outlives the triangles, whose space is
    // free again once sweep() returns. The order is fixed: merging needs the supernodes that
    // sweep() finds, and the update lists are made for the merged ones.
    ContributionGraph graph(record_.middleCount(), memory_, work);
    return sweep(graph, work) &&
           AmalgamateLUSupernodes(pattern_, structure_.blockSize, record_, graph, memory_, work) &&
           BuildSupernodeUpdateLists(delaysPivots(), record_, graph, work) &&
           ComputeUpdateOffsets(record_, memory_, work);
  }

  const NorvMatrixStructure& structure_;
  const NorvFactorizationType type_;
  LUSymbolicRecord& record_;
  const NorvSymbolicFactorOptions& options_;
  const ErrorFrame errors_;
  AnalysisMemory memory_;
  PermutedPattern pattern_;  // Its orders are those of the record.
};

bool Accepts(const NorvMatrixStructure& structure, const NorvSymbolicFactorOptions& options) {
  const ErrorFrame errors(options.errorHandler);
  if (!CheckLUKind(structure.attributes.kind, errors)) return false;
  return !options.ignoreRowsAndColumns || structure.blockSize == 1 ||
         errors.refuse(
             "options->ignoreRowsAndColumns is not supported for LU factorization with "
             "blockSize > 1.\n");
}

CheckedSize AnalysisWorkspaceBytes(const NorvMatrixStructure& structure,
                                   const NorvSymbolicFactorOptions&) {
  // The dimensions can differ before ignored lines are removed, so the larger stands for both.
  return ComputeLUSymbolicWorkspaceSize(std::max(structure.rowCount, structure.columnCount),
                                        EntryCount(structure));
}

NorvStatusCode BuildLUSymbolicRecord(NorvOpaqueSymbolicFactorization& symbolic,
                                     const NorvMatrixStructure& structure,
                                     const NorvSymbolicFactorOptions& options,
                                     std::span<std::byte> workspace) {
  LUSymbolicRecord* const record = NewLUSymbolicRecord(symbolic, options);
  if (!record) return NorvStatusIncomplete;
  const NorvStatusCode status =
      RecordBuilder(structure, symbolic.factorizationType, *record).build(Carver(workspace));
  // The record is handed over only when complete; after a failure it is released here and
  // symbolicData is left alone.
  if (status == NorvStatusSuccess) {
    symbolic.symbolicData = record;
  } else {
    ReleaseLUSymbolicRecord(*record);
  }
  return status;
}

void ReleaseRecord(const NorvOpaqueSymbolicFactorization& symbolic) {
  ReleaseLUSymbolicRecord(RecordOf<LUSymbolicRecord>(symbolic));
}

}  // namespace

constexpr AnalysisSteps kLUAnalysis = {.accepts = Accepts,
                                       .analysisWorkspaceBytes = AnalysisWorkspaceBytes,
                                       .buildRecord = BuildLUSymbolicRecord,
                                       .numericWorkspaceBytes = ComputeLUWorkspaceSizes,
                                       .factorBytes = ComputeLUFactorSizes,
                                       .releaseRecord = ReleaseRecord,
                                       .statusAfterSizeOverflow = NorvStatusIncomplete};

}  // namespace norv
