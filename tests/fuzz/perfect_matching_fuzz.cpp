// SPDX-License-Identifier: MIT
// Fuzz target of HungarianMinimumWeightPerfectMatching: on top of the call
// contract, the answer must be exact. A dense Hungarian method in 64-bit
// arithmetic, independent of the library's solver, gives the least total cost
// or proves that no perfect matching exists; which records count as edges is
// the library's own cost-graph rule.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "fuzz_support.h"

namespace {

using graphopt_fuzz::GraphCase;

// A missing pair costs kMissing: any matching that uses one costs more than
// 2^41, every real one (at most 160 int32 costs) less than 2^39 in magnitude.
constexpr int64_t kMissing = int64_t{1} << 42;
constexpr int64_t kFeasibleBelow = int64_t{1} << 40;

// The least cost of every pair (i, j) over the records that enter the
// library's cost graph (its own rule for which records count; kMissing for
// the other pairs), or nothing when some node has no entering edge, so that
// no perfect matching exists.
std::optional<std::vector<int64_t>> CostMatrix(const GraphCase& input) {
  const int32_t n = input.n;
  const std::optional<graphopt::CostGraph> graph = graphopt::BuildCostGraph(
      n, input.PassedEdges(), graphopt::SelfEdges::kKeep);
  if (!graph) return std::nullopt;
  std::vector<int64_t> cost(static_cast<std::size_t>(n) * n, kMissing);
  for (int32_t i = 0; i < n; ++i) {
    for (const graphopt::Entry& entry : (*graph)[i]) {
      cost[static_cast<std::size_t>(i) * n + entry.rightNode] = entry.cost;
    }
  }
  return cost;
}

// Least total cost of a perfect matching on the n x n matrix (O(n^3)
// shortest augmenting paths with potentials). Potentials stay below
// n * 2 * kMissing < 2^51, far from the int64 limits.
int64_t LeastTotalCost(const std::vector<int64_t>& cost, int32_t n) {
  constexpr int64_t kInfinity = std::numeric_limits<int64_t>::max() / 4;
  std::vector<int64_t> u(n + 1, 0), v(n + 1, 0);
  std::vector<int32_t> p(n + 1, 0), way(n + 1, 0);
  for (int32_t i = 1; i <= n; ++i) {
    p[0] = i;
    int32_t j0 = 0;
    std::vector<int64_t> minv(n + 1, kInfinity);
    std::vector<char> used(n + 1, 0);
    do {
      used[j0] = 1;
      const int32_t i0 = p[j0];
      int64_t delta = kInfinity;
      int32_t j1 = 0;
      for (int32_t j = 1; j <= n; ++j) {
        if (used[j] != 0) continue;
        const int64_t current =
            cost[static_cast<std::size_t>(i0 - 1) * n + (j - 1)] - u[i0] - v[j];
        if (current < minv[j]) {
          minv[j] = current;
          way[j] = j0;
        }
        if (minv[j] < delta) {
          delta = minv[j];
          j1 = j;
        }
      }
      for (int32_t j = 0; j <= n; ++j) {
        if (used[j] != 0) {
          u[p[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      }
      j0 = j1;
    } while (p[j0] != 0);
    do {
      const int32_t j1 = way[j0];
      p[j0] = p[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  int64_t total = 0;
  for (int32_t j = 1; j <= n; ++j) {
    total += cost[static_cast<std::size_t>(p[j] - 1) * n + (j - 1)];
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  graphopt_fuzz::Library();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static auto* const solve = graphopt_fuzz::Export<graphopt_fuzz::GraphExport>(
      "HungarianMinimumWeightPerfectMatching");
  const GraphCase input = graphopt_fuzz::DecodeGraph(data, size);
  std::vector<int32_t> result;
  // also checks that the same call again gives the same answer
  const int32_t returned =
      graphopt_fuzz::CallGraphExportTwice(solve, input, result, data, size);
  if (input.hostile) return 0;

  const int32_t n = input.n;
  int64_t least = kMissing;
  std::vector<int64_t> cost;
  if (n > 0) {
    if (std::optional<std::vector<int64_t>> matrix = CostMatrix(input)) {
      cost = std::move(*matrix);
      least = LeastTotalCost(cost, n);
    }
  }
  const bool feasible = n > 0 && least < kFeasibleBelow;
  if (returned == 0) {
    if (feasible) {
      graphopt_fuzz::Fail("returned 0, but a perfect matching of cost " +
                              std::to_string(least) + " exists",
                          input.Describe(), data, size);
    }
    return 0;
  }
  graphopt_fuzz::CheckPermutationOverEdges(input, result, true, data, size);
  int64_t total = 0;
  for (int32_t i = 0; i < n; ++i) {
    total += cost[static_cast<std::size_t>(i) * n + result[i]];
  }
  if (total != least) {
    graphopt_fuzz::Fail("matching " + graphopt_fuzz::IntList(result.data(), n) +
                            " costs " + std::to_string(total) +
                            ", the least is " + std::to_string(least),
                        input.Describe(), data, size);
  }
  return 0;
}
