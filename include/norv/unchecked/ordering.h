// The fill-reducing orderings under the analyses. They allocate nothing and cannot fail.
//
// Both take optional `weights`, the number of scalar columns that each column stands for (1 each if
// NULL; their sum must fit in 32 bits), and optional `constraints`, a group number for each column:
// lower groups are ordered first. `order` receives the column at each position. The workspace must
// be 8-byte aligned. In the size functions, totalWeight is n when there are no weights.
#pragma once

#include <norv/matrix.h>

#include <cstdint>

NORV_BEGIN_C_NAMES

/// Approximate minimum degree ordering of a symmetric pattern, which must hold both triangles and
/// no diagonal. Isolated, weightless and very dense vertices come last in their group.
NORV_API void _NorvAMD(const int32_t* weights, const int32_t* constraints, int32_t* order,
                       void* workspace, NorvMatrixStructure pattern);

/// The bytes of workspace for _NorvAMD; all ones if that overflows or a count is negative.
NORV_API uint64_t _NorvAMDWorkspaceSize(int32_t n, int64_t entryCount, int32_t totalWeight);

/// Writes the same figure to `bytes` and returns 0, or returns nonzero in place of all ones.
NORV_API int _NorvAMDWorkspaceSizeWithOverflowCheck(int32_t n, int64_t entryCount,
                                                    int64_t totalWeight, uint64_t* bytes);

/// Column approximate minimum degree ordering, which keeps the Cholesky factor of A^T A sparse
/// without forming that product. At must be the transpose of A. Very dense rows are disregarded;
/// empty, weightless and very dense columns come last in their group.
NORV_API void _NorvCOLAMD(const NorvMatrixStructure* A, const NorvMatrixStructure* At,
                          const int32_t* weights, const int32_t* constraints, int32_t* order,
                          void* workspace);

/// The bytes of workspace for _NorvCOLAMD of an m x n pattern; all ones if that overflows or a
/// count is negative.
NORV_API uint64_t _NorvCOLAMDWorkspaceSize(int32_t m, int32_t n, int64_t entryCount,
                                           int32_t totalWeight);

NORV_END_C_NAMES
