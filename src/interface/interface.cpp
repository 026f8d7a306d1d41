// The exported functions: run a solver on the caller's records, copy its
// result out. Nothing thrown inside ever leaves an export.
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "graphopt.h"
#include "hamiltonian_path/hamiltonian_path.h"
#include "hamiltonian_path/potential_successors.h"
#include "hungarian/hungarian.h"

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
