// SPDX-License-Identifier: MIT
// Seeded random directed instances, a pasteable printout of an instance and
// the checks every Hamiltonian path result must pass, shared by the tests.
#ifndef GRAPHOPT_TESTS_PATH_INSTANCES_H
#define GRAPHOPT_TESTS_PATH_INSTANCES_H

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "graphopt.h"
#include "instance.h"
#include "invariants.h"

namespace graphopt_test {

using PathInstance = Instance;

// How an instance is drawn.
struct PathInstanceShape {
  int32_t minimumNodes = 2;
  int32_t maximumNodes = 12;
  double density = 0.3;  // chance of an edge i -> j, i != j
  int32_t minimumCost = 0;
  int32_t maximumCost = 10;
  bool plantCycle = false;        // adds a random Hamiltonian cycle
  double duplicateChance = 0.0;   // per edge: repeat it with another cost
  double selfEdgeChance = 0.0;    // per node: add an edge to itself
  double outOfRangeChance = 0.0;  // per edge: add a record with a bad end
};

inline int32_t DrawCost(std::mt19937& random, const PathInstanceShape& shape) {
  return std::uniform_int_distribution<int32_t>(shape.minimumCost,
                                                shape.maximumCost)(random);
}

inline PathInstance DrawPathInstance(std::mt19937& random,
                                     const PathInstanceShape& shape) {
  PathInstance instance;
  instance.n = std::uniform_int_distribution<int32_t>(
      shape.minimumNodes, shape.maximumNodes)(random);
  const int32_t n = instance.n;
  std::bernoulli_distribution edgeDrawn(shape.density);
  std::bernoulli_distribution duplicate(shape.duplicateChance);
  std::bernoulli_distribution selfEdge(shape.selfEdgeChance);
  std::bernoulli_distribution outOfRange(shape.outOfRangeChance);
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      if (i != j && edgeDrawn(random)) pairs.emplace_back(i, j);
    }
  }
  if (shape.plantCycle && n >= 2) {
    std::vector<int32_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    for (int32_t k = 0; k < n; ++k) {
      pairs.emplace_back(order[k], order[(k + 1) % n]);
    }
  }
  std::shuffle(pairs.begin(), pairs.end(), random);
  for (const auto& [i, j] : pairs) {
    instance.edges.push_back({i, j, DrawCost(random, shape)});
    if (duplicate(random)) {
      instance.edges.push_back({i, j, DrawCost(random, shape)});
    }
    if (outOfRange(random)) {
      instance.edges.push_back({i, n, DrawCost(random, shape)});
      instance.edges.push_back({-1, j, DrawCost(random, shape)});
    }
  }
  for (int32_t x = 0; x < n; ++x) {
    if (selfEdge(random)) {
      const auto at = std::uniform_int_distribution<std::size_t>(
          0, instance.edges.size())(random);
      instance.edges.insert(instance.edges.begin() + at,
                            Edge{x, x, DrawCost(random, shape)});
    }
  }
  return instance;
}

// Empty when `result` gives every node one successor over an edge of the
// graph, each node being the successor of one node; else what is wrong.
inline std::string LinkFault(const PathInstance& instance,
                             const std::vector<int32_t>& result) {
  return graphopt::IsPerfectMatchingOverEdges(
             instance.n, instance.edges, graphopt::SelfEdges::kIgnore, result)
             ? ""
             : "not one successor per node over edges of the graph";
}

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_PATH_INSTANCES_H
