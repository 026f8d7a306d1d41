// Seeded random directed instances, a pasteable printout of an instance and
// the checks every Hamiltonian path result must pass, shared by the tests.
#ifndef GRAPHOPT_TESTS_PATH_INSTANCES_H
#define GRAPHOPT_TESTS_PATH_INSTANCES_H

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "graphopt.h"
#include "instance.h"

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

// Why `result` is not a set of links of `instance` in which every node has
// one successor and one predecessor; empty when it is.
inline std::string LinkFault(const PathInstance& instance,
                             const std::vector<int32_t>& result) {
  const int32_t n = instance.n;
  if (result.size() != static_cast<std::size_t>(n)) return "wrong length";
  std::set<std::pair<int32_t, int32_t>> links;
  for (const Edge& e : instance.edges) {
    if (e.leftNode >= 0 && e.leftNode < n && e.rightNode >= 0 &&
        e.rightNode < n && e.leftNode != e.rightNode) {
      links.emplace(e.leftNode, e.rightNode);
    }
  }
  std::vector<bool> hasPredecessor(n, false);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = result[i];
    if (j < 0 || j >= n)
      return "successor out of range at " + std::to_string(i);
    if (hasPredecessor[j]) return "two predecessors of " + std::to_string(j);
    hasPredecessor[j] = true;
    if (!links.count({i, j})) {
      return "link " + std::to_string(i) + " -> " + std::to_string(j) +
             " is no edge";
    }
  }
  return "";
}

// The number of cycles that a permutation of the nodes forms.
inline int32_t CycleCount(const std::vector<int32_t>& successor) {
  const int32_t n = static_cast<int32_t>(successor.size());
  std::vector<bool> seen(n, false);
  int32_t cycles = 0;
  for (int32_t x = 0; x < n; ++x) {
    if (seen[x]) continue;
    ++cycles;
    for (int32_t y = x; !seen[y]; y = successor[y]) seen[y] = true;
  }
  return cycles;
}

// The total cost of the links, each at the cheapest edge between its nodes.
inline int64_t LinkCost(const PathInstance& instance,
                        const std::vector<int32_t>& successor) {
  const int32_t n = instance.n;
  std::vector<int64_t> cheapest(n, INT64_MAX);
  for (const Edge& e : instance.edges) {
    if (e.leftNode >= 0 && e.leftNode < n && e.rightNode >= 0 &&
        e.rightNode < n && successor[e.leftNode] == e.rightNode) {
      cheapest[e.leftNode] = std::min<int64_t>(cheapest[e.leftNode], e.cost);
    }
  }
  int64_t total = 0;
  for (const int64_t cost : cheapest) total += cost;
  return total;
}

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_PATH_INSTANCES_H
