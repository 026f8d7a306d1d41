// SPDX-License-Identifier: MIT
// Seeded random matching instances, a brute-force optimum and a pasteable
// printout of an instance, shared by the matching tests.
#ifndef GRAPHOPT_TESTS_MATCHING_INSTANCES_H
#define GRAPHOPT_TESTS_MATCHING_INSTANCES_H

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "graphopt.h"
#include "hungarian/hungarian_state.h"
#include "instance.h"
#include "invariants.h"

namespace graphopt_test {

// The order in which the records of an instance are handed over. The cost
// graph takes the records as they come when every left node's records come
// in ascending right node order (the two ordered orders, as long as no pair
// repeats), and buckets them otherwise.
enum class EdgeOrder {
  kShuffled,
  kByLeftNode,         // left node by left node, right nodes ascending
  kByRightNode,        // right node by right node, left nodes ascending
  kByLeftNodeOneSwap,  // kByLeftNode with two neighbouring records swapped
};

// How an instance is drawn.
struct InstanceShape {
  int32_t minimumNodes = 1;
  int32_t maximumNodes = 8;
  double density = 0.5;  // chance of an edge between two nodes
  int32_t minimumCost = 0;
  int32_t maximumCost = 10;
  bool plantPermutation = false;  // guarantees a perfect matching
  double duplicateChance = 0.0;   // per edge: repeat it with another cost
  double outOfRangeChance = 0.0;  // per edge: add a record with a bad end
  EdgeOrder order = EdgeOrder::kShuffled;
};

inline Instance DrawInstance(std::mt19937& random, const InstanceShape& shape) {
  Instance instance;
  instance.n = std::uniform_int_distribution<int32_t>(
      shape.minimumNodes, shape.maximumNodes)(random);
  const int32_t n = instance.n;
  std::uniform_int_distribution<int32_t> cost(shape.minimumCost,
                                              shape.maximumCost);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::vector<int32_t> planted(n);
  std::iota(planted.begin(), planted.end(), 0);
  std::shuffle(planted.begin(), planted.end(), random);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const bool wanted = chance(random) < shape.density ||
                          (shape.plantPermutation && planted[i] == j);
      if (!wanted) continue;
      instance.edges.push_back(Edge{i, j, cost(random)});
      if (chance(random) < shape.duplicateChance) {
        instance.edges.push_back(Edge{i, j, cost(random)});
      }
      if (chance(random) < shape.outOfRangeChance) {
        const int32_t bad[] = {-1, n, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max()};
        const int32_t which =
            std::uniform_int_distribution<int32_t>(0, 3)(random);
        if (chance(random) < 0.5) {
          instance.edges.push_back(Edge{bad[which], j, cost(random)});
        } else {
          instance.edges.push_back(Edge{i, bad[which], cost(random)});
        }
      }
    }
  }
  switch (shape.order) {
    case EdgeOrder::kShuffled:
      std::shuffle(instance.edges.begin(), instance.edges.end(), random);
      break;
    case EdgeOrder::kByLeftNode:
      break;
    case EdgeOrder::kByRightNode:
      std::stable_sort(instance.edges.begin(), instance.edges.end(),
                       [](const Edge& a, const Edge& b) {
                         return a.rightNode < b.rightNode;
                       });
      break;
    case EdgeOrder::kByLeftNodeOneSwap:
      if (instance.edges.size() >= 2) {
        const std::size_t k = std::uniform_int_distribution<std::size_t>(
            0, instance.edges.size() - 2)(random);
        std::swap(instance.edges[k], instance.edges[k + 1]);
      }
      break;
  }
  return instance;
}

// The least cost of every pair of nodes, or nothing where no edge joins them.
inline std::vector<std::optional<int64_t>> CostMatrix(
    const Instance& instance) {
  const int32_t n = instance.n;
  std::vector<std::optional<int64_t>> matrix(static_cast<std::size_t>(n) * n);
  for (const Edge& e : instance.edges) {
    if (e.leftNode < 0 || e.leftNode >= n || e.rightNode < 0 ||
        e.rightNode >= n) {
      continue;
    }
    std::optional<int64_t>& cell = matrix[e.leftNode * n + e.rightNode];
    if (!cell || e.cost < *cell) cell = e.cost;
  }
  return matrix;
}

// The least total cost of a perfect matching, by dynamic programming over
// the sets of right nodes used by left nodes 0 .. i-1; nothing when no
// perfect matching exists (or n = 0). For n up to about 16.
inline std::optional<int64_t> BruteForceOptimum(const Instance& instance) {
  const int32_t n = instance.n;
  if (n == 0) return std::nullopt;
  const std::vector<std::optional<int64_t>> matrix = CostMatrix(instance);
  const uint32_t full = (uint32_t{1} << n) - 1;
  std::vector<std::optional<int64_t>> best(full + 1);
  best[0] = 0;
  for (uint32_t used = 0; used < full; ++used) {
    if (!best[used]) continue;
    const int32_t i = std::popcount(used);
    for (int32_t j = 0; j < n; ++j) {
      if ((used >> j) & 1U) continue;
      const std::optional<int64_t>& cell = matrix[i * n + j];
      if (!cell) continue;
      std::optional<int64_t>& next = best[used | (uint32_t{1} << j)];
      const int64_t total = *best[used] + *cell;
      if (!next || total < *next) next = total;
    }
  }
  return best[full];
}

// The total cost of `result` if it is a perfect matching over edges of the
// instance, else nothing.
inline std::optional<int64_t> MatchingCost(const Instance& instance,
                                           const std::vector<int32_t>& result) {
  if (!graphopt::IsPerfectMatchingOverEdges(
          instance.n, instance.edges, graphopt::SelfEdges::kKeep, result)) {
    return std::nullopt;
  }
  const int32_t n = instance.n;
  const std::vector<std::optional<int64_t>> matrix = CostMatrix(instance);
  int64_t total = 0;
  for (int32_t i = 0; i < n; ++i) total += *matrix[i * n + result[i]];
  return total;
}

// The solver run into `state`, which the test then reads; returns its
// result as MinimumWeightPerfectMatching would.
inline std::vector<int32_t> SolveInto(const Instance& instance,
                                      graphopt::PerfectMatchingState& state) {
  if (!graphopt::SolvePerfectMatching(instance.n, instance.edges, state)) {
    return {};
  }
  return state.leftMatchedTo;
}

// Whether the final potentials certify `result` optimal: no entry of
// negative reduced cost, every matched pair tight.
inline bool Certified(const graphopt::PerfectMatchingState& state,
                      const std::vector<int32_t>& result) {
  return graphopt::PotentialsCertifyMatching(state.graph, state.leftPotential,
                                             state.rightPotential, result);
}

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_MATCHING_INSTANCES_H
