// SPDX-License-Identifier: MIT
// The exported functions: run a solver on the caller's records, copy its
// result out. Nothing thrown inside ever leaves an export.
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "assignment/assignment.h"
#include "graphopt.h"
#include "hamiltonian_path/hamiltonian_path.h"
#include "hungarian/hungarian.h"
#include "improve_path/improve_path.h"
#include "potential_successors/potential_successors.h"

namespace {

// Runs `solver` on the caller's edges, read in place, and writes its result
// to result[0 .. n-1]. Returns 1 when the solver found a solution, else 0
// with `result` untouched: no solution, negative sizes, or memory running
// out.
template <typename Solver>
int32_t SolveAtBoundary(Solver solver, int32_t n, int32_t edgeCount,
                        const Edge* edges, int32_t* result) noexcept {
  try {
    if (n < 0 || edgeCount < 0) return 0;
    std::span<const Edge> edgeList;
    if (edgeCount > 0) {
      // the end is formed with a 64-bit count
      edgeList = std::span<const Edge>(
          edges, edges + static_cast<std::ptrdiff_t>(edgeCount));
    }
    const std::vector<int32_t> solution = solver(n, edgeList);
    if (solution.size() != static_cast<std::size_t>(n) || n == 0) return 0;
    std::copy(solution.begin(), solution.end(), result);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Runs an assignment solver (`solve` fills an Assignment and says how it
// went) and copies its answer into the caller's two buffers, only when it
// solved the problem. Anything thrown inside, a failing allocation above
// all, ends the call with GRAPHOPT_ASSIGNMENT_OUT_OF_MEMORY.
template <typename Solve>
int32_t AssignAtBoundary(Solve solve, int32_t rows, int32_t columns,
                         int32_t* columnOfRow, int32_t* rowOfColumn) noexcept {
  try {
    if (rows < 0 || columns < 0 || (rows > 0 && columnOfRow == nullptr) ||
        (columns > 0 && rowOfColumn == nullptr)) {
      return GRAPHOPT_ASSIGNMENT_INVALID_INPUT;
    }
    graphopt::Assignment assignment;
    switch (solve(assignment)) {
      case graphopt::AssignmentOutcome::kSolved:
        std::copy(assignment.columnOfRow.begin(), assignment.columnOfRow.end(),
                  columnOfRow);
        std::copy(assignment.rowOfColumn.begin(), assignment.rowOfColumn.end(),
                  rowOfColumn);
        return GRAPHOPT_ASSIGNMENT_SOLVED;
      case graphopt::AssignmentOutcome::kInfeasible:
        return GRAPHOPT_ASSIGNMENT_INFEASIBLE;
      case graphopt::AssignmentOutcome::kInvalidInput:
        break;
    }
    return GRAPHOPT_ASSIGNMENT_INVALID_INPUT;
  } catch (...) {
    return GRAPHOPT_ASSIGNMENT_OUT_OF_MEMORY;
  }
}

template <typename Cost>
int32_t DenseAssignment(int32_t rows, int32_t columns, const Cost* costs,
                        int32_t maximize, int32_t* columnOfRow,
                        int32_t* rowOfColumn) noexcept {
  return AssignAtBoundary(
      [&](graphopt::Assignment& assignment) {
        return graphopt::SolveDenseAssignment(
            graphopt::DenseCostMatrix<Cost>{rows, columns, costs,
                                            maximize != 0},
            assignment);
      },
      rows, columns, columnOfRow, rowOfColumn);
}

template <typename Cost>
int32_t SparseAssignment(int32_t rows, int32_t columns,
                         const int32_t* rowStarts, const int32_t* columnIndices,
                         const Cost* costs, int32_t maximize,
                         int32_t* columnOfRow, int32_t* rowOfColumn) noexcept {
  return AssignAtBoundary(
      [&](graphopt::Assignment& assignment) {
        return graphopt::SolveSparseAssignment(
            graphopt::SparseCostMatrix<Cost>{
                rows, columns, rowStarts, columnIndices, costs, maximize != 0},
            assignment);
      },
      rows, columns, columnOfRow, rowOfColumn);
}

}  // namespace

extern "C" {

GRAPHOPT_API int32_t HungarianMinimumWeightPerfectMatching(
    int32_t n, int32_t edgeCount, const Edge* edges, int32_t* result) noexcept {
  return SolveAtBoundary(
      [](int32_t nodeCount, std::span<const Edge> edgeList) {
        return graphopt::MinimumWeightPerfectMatching(nodeCount, edgeList);
      },
      n, edgeCount, edges, result);
}

GRAPHOPT_API int32_t HungarianMinimumWeightHamiltonianPath(
    int32_t n, int32_t edgeCount, const Edge* edges, int32_t* result) noexcept {
  return SolveAtBoundary(
      [](int32_t nodeCount, std::span<const Edge> edgeList) {
        return graphopt::MinimumWeightHamiltonianPath(nodeCount, edgeList);
      },
      n, edgeCount, edges, result);
}

GRAPHOPT_API int32_t ImproveHamiltonianPath(
    int32_t n, int32_t edgeCount, const Edge* edges, int32_t precedenceCount,
    const int32_t* precedences, int32_t effort, int32_t* successors) noexcept {
  // `successors` is read into a copy before the search and written only
  // after every allocation of the call
  try {
    if (n < 0 || edgeCount < 0 || precedenceCount < 0 || effort < 0) return 0;
    std::span<const Edge> edgeList;
    if (edgeCount > 0) {
      // read in place; the end is formed with a 64-bit count
      edgeList = std::span<const Edge>(
          edges, edges + static_cast<std::ptrdiff_t>(edgeCount));
    }
    // every node needs an edge to a successor: with fewer usable edges than
    // nodes (n < 2 included) the answer is 0 before anything of size n is
    // allocated or the n entries of `successors` are read
    int64_t usableEdges = 0;
    for (const Edge& edge : edgeList) {
      if (edge.leftNode >= 0 && edge.leftNode < n && edge.rightNode >= 0 &&
          edge.rightNode < n && edge.leftNode != edge.rightNode) {
        ++usableEdges;
      }
    }
    if (n < 2 || usableEdges < n) return 0;
    std::vector<int32_t> pairs;
    if (precedenceCount > 0) {
      pairs.assign(precedences, precedences + 2 * static_cast<std::ptrdiff_t>(
                                                      precedenceCount));
    }
    std::vector<int32_t> start;
    start.assign(successors, successors + n);
    const std::vector<int32_t> path =
        graphopt::ImprovePath(n, edgeList, pairs, effort, start);
    if (path.size() != static_cast<std::size_t>(n)) return 0;
    std::copy(path.begin(), path.end(), successors);
    return 1;
  } catch (...) {
    return 0;
  }
}

GRAPHOPT_API void IdentifyPotentialSuccessorsFromTopologicalConstraints(
    int32_t n, const int32_t* constraints, int32_t* successors) noexcept {
  // every allocation happens before the first mark, so a failing one leaves
  // `successors` untouched
  try {
    graphopt::IdentifyPotentialSuccessors(n, constraints, successors);
  } catch (...) {
  }
}

GRAPHOPT_API int32_t MinimumCostAssignment(int32_t rows, int32_t columns,
                                           const double* costs,
                                           int32_t maximize,
                                           int32_t* columnOfRow,
                                           int32_t* rowOfColumn) noexcept {
  return DenseAssignment(rows, columns, costs, maximize, columnOfRow,
                         rowOfColumn);
}

GRAPHOPT_API int32_t MinimumCostSparseAssignment(
    int32_t rows, int32_t columns, const int32_t* rowStarts,
    const int32_t* columnIndices, const double* costs, int32_t maximize,
    int32_t* columnOfRow, int32_t* rowOfColumn) noexcept {
  return SparseAssignment(rows, columns, rowStarts, columnIndices, costs,
                          maximize, columnOfRow, rowOfColumn);
}

GRAPHOPT_API int32_t MinimumCostAssignmentInt64(int32_t rows, int32_t columns,
                                                const int64_t* costs,
                                                int32_t maximize,
                                                int32_t* columnOfRow,
                                                int32_t* rowOfColumn) noexcept {
  return DenseAssignment(rows, columns, costs, maximize, columnOfRow,
                         rowOfColumn);
}

GRAPHOPT_API int32_t MinimumCostSparseAssignmentInt64(
    int32_t rows, int32_t columns, const int32_t* rowStarts,
    const int32_t* columnIndices, const int64_t* costs, int32_t maximize,
    int32_t* columnOfRow, int32_t* rowOfColumn) noexcept {
  return SparseAssignment(rows, columns, rowStarts, columnIndices, costs,
                          maximize, columnOfRow, rowOfColumn);
}

GRAPHOPT_API int32_t GetMagicNumber(void) noexcept {
  return GRAPHOPT_MAGIC_NUMBER;
}

}  // extern "C"
