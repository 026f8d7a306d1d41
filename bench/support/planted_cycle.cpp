// SPDX-License-Identifier: MIT
#include "planted_cycle.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <random>

namespace graphopt_bench {

std::vector<Edge> PlantedCycleEdges(int32_t n, int32_t degree, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int32_t> cost(0, 1000);
  std::uniform_int_distribution<int32_t> node(0, n - 1);
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  std::vector<int32_t> next(n);
  for (int32_t k = 0; k < n; ++k) next[order[k]] = order[(k + 1) % n];
  std::vector<Edge> edges;
  edges.reserve(static_cast<std::size_t>(n) * degree);
  std::vector<int32_t> chosen;
  for (int32_t i = 0; i < n; ++i) {
    chosen.assign(1, next[i]);
    while (static_cast<int32_t>(chosen.size()) < degree) {
      const int32_t j = node(random);
      if (j != i &&
          std::find(chosen.begin(), chosen.end(), j) == chosen.end()) {
        chosen.push_back(j);
      }
    }
    for (const int32_t j : chosen) edges.push_back({i, j, cost(random)});
  }
  std::shuffle(edges.begin(), edges.end(), random);
  return edges;
}

}  // namespace graphopt_bench
