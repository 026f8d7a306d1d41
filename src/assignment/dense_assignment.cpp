// SPDX-License-Identifier: MIT
// The dense solver: checks the matrix, picks the work type and the reading
// order, runs the phases and the dense search, and maps the search's rows
// back to the matrix's.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "assignment/assignment.h"
#include "assignment/assignment_arithmetic.h"
#include "assignment/assignment_phases.h"
#include "assignment/assignment_state.h"
#include "assignment/cost_rows.h"
#include "assignment/dense_search.h"
#include "vocabulary.h"

namespace graphopt {
namespace {

// The largest magnitude of a usable cost, or nothing when an entry is
// invalid: NaN, or the infinity of the wrong sign (-inf when minimizing,
// +inf when maximizing). The other infinity forbids its pair.
struct CostScan {
  bool valid = true;
  // Each ScanCosts overload fills the field for its own cost type and leaves the other at 0.
  double largestFloat = 0;
  uint64_t largestInteger = 0;
};

// An invalid entry only sets a flag, so the loop runs over the whole matrix without an early exit.
CostScan ScanCosts(const double* costs, std::size_t count, bool maximize) {
  CostScan scan;
  // DenseRows negates costs when maximizing, so the forbidden infinity reaches a floating-point
  // search as +inf in both directions.
  const double forbidden = maximize ? -std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::infinity();
  double largest = 0;
  bool bad = false;
  for (std::size_t k = 0; k < count; ++k) {
    const double cost = costs[k];
    const double magnitude = std::fabs(cost);
    // False for NaN as well as for both infinities. NaN then differs from any value, forbidden
    // included, and so counts as bad.
    if (magnitude <= DBL_MAX) {
      largest = magnitude > largest ? magnitude : largest;
    } else {
      bad |= cost != forbidden;  // NaN or the wrong infinity
    }
  }
  scan.valid = !bad;
  scan.largestFloat = largest;
  return scan;
}

// Every int64_t is a usable cost, so valid stays true and the direction is not needed.
CostScan ScanCosts(const int64_t* costs, std::size_t count, bool) {
  CostScan scan;
  uint64_t largest = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const int64_t cost = costs[k];
    // the magnitude in unsigned arithmetic, exact for INT64_MIN as well
    const uint64_t magnitude = cost < 0
                                   ? uint64_t{0} - static_cast<uint64_t>(cost)
                                   : static_cast<uint64_t>(cost);
    largest = magnitude > largest ? magnitude : largest;
  }
  scan.largestInteger = largest;
  return scan;
}

// Writes result only after the search has succeeded; when it returns false, result is as the
// caller left it.
template <typename Work, bool kTransposed, bool kNegated, typename Cost>
bool SolveWith(const DenseCostMatrix<Cost>& matrix, Assignment& result) {
  const DenseRows<Cost, Work, kTransposed, kNegated> costs(
      matrix.costs, matrix.rows, matrix.columns);
  AssignmentState<Work> state(costs.Rows(), costs.Columns());
  DenseSearch search;
  if (!AssignShorterSide(costs, state, search)) return false;
  // A 5 x 3 matrix is searched as 3 rows by 5 columns: state.rowOfColumn then has 5 entries, one
  // per matrix row, and becomes columnOfRow.
  if constexpr (kTransposed) {
    result.columnOfRow = std::move(state.rowOfColumn);
    result.rowOfColumn = std::move(state.columnOfRow);
  } else {
    result.columnOfRow = std::move(state.columnOfRow);
    result.rowOfColumn = std::move(state.rowOfColumn);
  }
  return true;
}

// Turns the shape and the direction into template arguments, so reading an entry tests neither at
// run time. A square matrix is read untransposed.
template <typename Work, typename Cost>
bool SolveInOrder(const DenseCostMatrix<Cost>& matrix, Assignment& result) {
  const bool transposed = matrix.rows > matrix.columns;
  if (transposed) {
    return matrix.maximize ? SolveWith<Work, true, true>(matrix, result)
                           : SolveWith<Work, true, false>(matrix, result);
  }
  return matrix.maximize ? SolveWith<Work, false, true>(matrix, result)
                         : SolveWith<Work, false, false>(matrix, result);
}

}  // namespace

template <typename Cost>
AssignmentOutcome SolveDenseAssignment(const DenseCostMatrix<Cost>& matrix,
                                       Assignment& result) {
  // Must come before the casts below, which would turn a negative size into a huge unsigned one.
  if (matrix.rows < 0 || matrix.columns < 0) {
    return AssignmentOutcome::kInvalidInput;
  }
  // Both factors are widened before multiplying: 100000 x 100000 entries would overflow int32_t.
  const std::size_t count = static_cast<std::size_t>(matrix.rows) *
                            static_cast<std::size_t>(matrix.columns);
  if (count > 0 && matrix.costs == nullptr) {
    return AssignmentOutcome::kInvalidInput;
  }
  const CostScan scan = ScanCosts(matrix.costs, count, matrix.maximize);
  if (!scan.valid) return AssignmentOutcome::kInvalidInput;
  // With no rows or no columns there is nothing to assign: a 0 x 4 matrix is solved, with four
  // unmatched columns.
  if (count == 0) {
    result.columnOfRow.assign(static_cast<std::size_t>(matrix.rows), UNMATCHED);
    result.rowOfColumn.assign(static_cast<std::size_t>(matrix.columns),
                              UNMATCHED);
    return AssignmentOutcome::kSolved;
  }
  // The same number as Rows() of the DenseRows that SolveWith builds.
  const int32_t searchRows =
      matrix.rows < matrix.columns ? matrix.rows : matrix.columns;
  // The lambda takes the work type as its template argument and passes it down to SolveWith. False
  // means that some row of the shorter side cannot be assigned.
  const bool solved = SolveInWorkType<Cost>(
      scan, searchRows,
      [&]<typename Work>() { return SolveInOrder<Work>(matrix, result); });
  return solved ? AssignmentOutcome::kSolved : AssignmentOutcome::kInfeasible;
}

// The template's body is in this source file, so other files can link only against the cost types
// instantiated here, the two that ScanCosts accepts.
template AssignmentOutcome SolveDenseAssignment(const DenseCostMatrix<double>&,
                                                Assignment&);
template AssignmentOutcome SolveDenseAssignment(const DenseCostMatrix<int64_t>&,
                                                Assignment&);

}  // namespace graphopt
