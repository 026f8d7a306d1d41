// SPDX-License-Identifier: MIT
// Least-cost assignment on a dense or a CSR-sparse cost matrix, rectangular
// or square: every node of the shorter side is given a distinct partner on
// the longer side, at the least total cost.
#ifndef GRAPHOPT_ASSIGNMENT_H
#define GRAPHOPT_ASSIGNMENT_H

#include <cstdint>
#include <vector>

namespace graphopt {

enum class AssignmentOutcome {
  kSolved,        // every node of the shorter side is assigned
  kInfeasible,    // no assignment of the whole shorter side exists
  kInvalidInput,  // a negative size, a null array, NaN, the wrong infinity,
                  // row starts that are not a CSR's, a column out of range
};

// The answer of a solved problem: the column of every row and the row of
// every column, UNMATCHED for the unassigned nodes of the longer side.
struct Assignment {
  std::vector<int32_t> columnOfRow;
  std::vector<int32_t> rowOfColumn;
};

// A row-major rows x columns matrix of float64 or int64 costs. A float cost
// of +inf (-inf when maximizing) forbids its pair; int64 costs forbid
// nothing.
template <typename Cost>
struct DenseCostMatrix {
  int32_t rows = 0;
  int32_t columns = 0;
  const Cost* costs = nullptr;  // rows * columns entries; may be null when 0
  bool maximize = false;
};

// A CSR matrix: the entries rowStarts[i] .. rowStarts[i+1]-1 of
// columnIndices and costs are row i's. A pair without an entry is forbidden,
// as is a float entry of +inf (-inf when maximizing); of repeated entries of
// one pair the cheapest counts (the largest when maximizing).
template <typename Cost>
struct SparseCostMatrix {
  int32_t rows = 0;
  int32_t columns = 0;
  const int32_t* rowStarts = nullptr;  // rows + 1 entries; may be null when
                                       // rows is 0
  const int32_t* columnIndices = nullptr;
  const Cost* costs = nullptr;
  bool maximize = false;
};

// Solves the problem; `result` is set only when the outcome is kSolved. The
// matrix is only read, and only during the call. Throws std::bad_alloc (or
// std::length_error) when memory runs out. Instantiated for double and
// int64_t costs.
template <typename Cost>
AssignmentOutcome SolveDenseAssignment(const DenseCostMatrix<Cost>& matrix,
                                       Assignment& result);
template <typename Cost>
AssignmentOutcome SolveSparseAssignment(const SparseCostMatrix<Cost>& matrix,
                                        Assignment& result);

}  // namespace graphopt

#endif  // GRAPHOPT_ASSIGNMENT_H
