// SPDX-License-Identifier: MIT
// The sparse solver: checks the CSR arrays, copies the usable entries into
// the solver's own CSR (one entry per pair, in the work type, transposed
// when there are more rows than columns), runs the phases and the sparse
// search, and maps the search's rows back to the matrix's.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "assignment/assignment.h"
#include "assignment/assignment_arithmetic.h"
#include "assignment/assignment_phases.h"
#include "assignment/assignment_state.h"
#include "assignment/cost_rows.h"
#include "assignment/sparse_search.h"
#include "vocabulary.h"

namespace graphopt {
namespace {

// What the check of the CSR arrays found.
struct CsrScan {
  bool valid = true;
  int32_t entries = 0;  // rowStarts[rows]
  double largestFloat = 0;
  uint64_t largestInteger = 0;
};

bool CostValid(double cost, bool maximize, double& largest) {
  const double magnitude = std::fabs(cost);
  if (magnitude <= DBL_MAX) {
    largest = magnitude > largest ? magnitude : largest;
    return true;
  }
  // an infinity forbids its pair when it has the sign of a bad choice
  return cost == (maximize ? -std::numeric_limits<double>::infinity()
                           : std::numeric_limits<double>::infinity());
}

bool CostValid(int64_t cost, bool, uint64_t& largest) {
  // the magnitude in unsigned arithmetic, exact for INT64_MIN as well
  const uint64_t magnitude = cost < 0
                                 ? uint64_t{0} - static_cast<uint64_t>(cost)
                                 : static_cast<uint64_t>(cost);
  largest = magnitude > largest ? magnitude : largest;
  return true;
}

template <typename Cost>
CsrScan ScanCsr(const SparseCostMatrix<Cost>& matrix) {
  CsrScan scan;
  scan.valid = false;
  if (matrix.rows < 0 || matrix.columns < 0) return scan;
  if (matrix.rowStarts == nullptr) {
    scan.valid = matrix.rows == 0;
    return scan;
  }
  if (matrix.rowStarts[0] != 0) return scan;
  for (int32_t i = 0; i < matrix.rows; ++i) {
    if (matrix.rowStarts[i + 1] < matrix.rowStarts[i]) return scan;
  }
  scan.entries = matrix.rowStarts[matrix.rows];
  if (scan.entries > 0 &&
      (matrix.columnIndices == nullptr || matrix.costs == nullptr)) {
    return scan;
  }
  for (int32_t k = 0; k < scan.entries; ++k) {
    const int32_t column = matrix.columnIndices[k];
    if (column < 0 || column >= matrix.columns) return scan;
    bool costValid = false;
    if constexpr (std::is_same_v<Cost, double>) {
      costValid =
          CostValid(matrix.costs[k], matrix.maximize, scan.largestFloat);
    } else {
      costValid =
          CostValid(matrix.costs[k], matrix.maximize, scan.largestInteger);
    }
    if (!costValid) return scan;
  }
  scan.valid = true;
  return scan;
}

// The usable entries of the matrix, row by row, one per pair: the cheapest
// after negation, which is the largest of the caller's when maximizing.
template <typename Work, typename Cost>
SparseRows<Work> CopyRows(const SparseCostMatrix<Cost>& matrix,
                          int32_t entries) {
  std::vector<int32_t> starts(static_cast<std::size_t>(matrix.rows) + 1, 0);
  std::vector<typename SparseRows<Work>::Entry> usable;
  usable.reserve(static_cast<std::size_t>(entries));
  // Indexed by column: where its entry of the current row was put, or an
  // earlier row's position (below the row's first), or -1
  std::vector<int32_t> placed(static_cast<std::size_t>(matrix.columns), -1);
  for (int32_t i = 0; i < matrix.rows; ++i) {
    const int32_t first = static_cast<int32_t>(usable.size());
    for (int32_t k = matrix.rowStarts[i]; k < matrix.rowStarts[i + 1]; ++k) {
      Work cost = static_cast<Work>(matrix.costs[k]);
      if (matrix.maximize) cost = -cost;
      if constexpr (kFloatingWork<Work>) {
        if (!(cost < Unreached<Work>())) continue;  // a forbidden pair
      }
      const int32_t j = matrix.columnIndices[k];
      const int32_t at = placed[j];
      if (at >= first) {
        if (cost < usable[at].cost) usable[at].cost = cost;
        continue;
      }
      placed[j] = static_cast<int32_t>(usable.size());
      usable.push_back({j, cost});
    }
    starts[i + 1] = static_cast<int32_t>(usable.size());
  }
  return SparseRows<Work>(matrix.rows, matrix.columns, std::move(starts),
                          std::move(usable));
}

template <typename Work, typename Cost>
bool SolveWith(const SparseCostMatrix<Cost>& matrix, int32_t entries,
               Assignment& result) {
  const bool transposed = matrix.rows > matrix.columns;
  SparseRows<Work> costs = CopyRows<Work>(matrix, entries);
  if (transposed) costs = costs.Transposed();
  AssignmentState<Work> state(costs.Rows(), costs.Columns());
  SparseSearch<Work> search(costs.Columns());
  if (!AssignShorterSide(costs, state, search)) return false;
  if (transposed) {
    result.columnOfRow = std::move(state.rowOfColumn);
    result.rowOfColumn = std::move(state.columnOfRow);
  } else {
    result.columnOfRow = std::move(state.columnOfRow);
    result.rowOfColumn = std::move(state.rowOfColumn);
  }
  return true;
}

}  // namespace

template <typename Cost>
AssignmentOutcome SolveSparseAssignment(const SparseCostMatrix<Cost>& matrix,
                                        Assignment& result) {
  const CsrScan scan = ScanCsr(matrix);
  if (!scan.valid) return AssignmentOutcome::kInvalidInput;
  if (matrix.rows == 0 || matrix.columns == 0) {
    result.columnOfRow.assign(static_cast<std::size_t>(matrix.rows), UNMATCHED);
    result.rowOfColumn.assign(static_cast<std::size_t>(matrix.columns),
                              UNMATCHED);
    return AssignmentOutcome::kSolved;
  }
  const int32_t searchRows =
      matrix.rows < matrix.columns ? matrix.rows : matrix.columns;
  const bool solved = SolveInWorkType<Cost>(
      scan, searchRows, [&]<typename Work>() {
        return SolveWith<Work>(matrix, scan.entries, result);
      });
  return solved ? AssignmentOutcome::kSolved : AssignmentOutcome::kInfeasible;
}

template AssignmentOutcome SolveSparseAssignment(
    const SparseCostMatrix<double>&, Assignment&);
template AssignmentOutcome SolveSparseAssignment(
    const SparseCostMatrix<int64_t>&, Assignment&);

}  // namespace graphopt
