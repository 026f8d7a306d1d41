// SPDX-License-Identifier: MIT
// The exported functions: run a solver on the caller's records, copy its
// result out. Nothing thrown inside ever leaves an export.
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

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

GRAPHOPT_API int32_t GetMagicNumber(void) noexcept {
  return GRAPHOPT_MAGIC_NUMBER;
}

}  // extern "C"
