// SPDX-License-Identifier: MIT
// Planted sparse graphs with precedences for the white-box tests of the path
// improvement's searches: an order that keeps every pair is known to exist.
#ifndef GRAPHOPT_TESTS_IMPROVE_PATH_PLANTED_ORDERS_H
#define GRAPHOPT_TESTS_IMPROVE_PATH_PLANTED_ORDERS_H

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "cost_graph/cost_graph.h"

namespace graphopt {

struct Planted {
  CostGraph graph;
  std::vector<int32_t> pairs;  // (before, after)
};

// A random order ending at node n - 1, its links (the closing one out of
// n - 1 included), `extra` random arcs out of every node and `pairCount`
// pairs of positions p < q of the order.
inline Planted MakePlanted(int32_t n, int32_t extra, int32_t pairCount,
                    uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int32_t> order(static_cast<std::size_t>(n - 1));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  order.push_back(n - 1);
  std::vector<Edge> edges;
  for (int32_t p = 0; p < n; ++p) {
    edges.push_back(Edge{order[p], order[(p + 1) % n], 1});
  }
  std::uniform_int_distribution<int32_t> node(0, n - 1);
  std::uniform_int_distribution<int32_t> cost(0, 1000);
  for (int32_t x = 0; x < n; ++x) {
    for (int32_t k = 0; k < extra; ++k) {
      edges.push_back(Edge{x, node(random), cost(random)});
    }
  }
  Planted planted;
  planted.graph = *BuildCostGraph(n, edges, SelfEdges::kIgnore);
  for (int32_t k = 0; k < pairCount; ++k) {
    int32_t p = node(random);
    int32_t q = node(random);
    if (p == q) continue;
    if (p > q) std::swap(p, q);
    planted.pairs.push_back(order[p]);
    planted.pairs.push_back(order[q]);
  }
  return planted;
}

}  // namespace graphopt

#endif  // GRAPHOPT_TESTS_IMPROVE_PATH_PLANTED_ORDERS_H
