// SPDX-License-Identifier: MIT
// Seeded random instances with a known solution planted in them, for the test
// layers that need inputs larger than a literal (the allocation sweep, the
// concurrency test).
#ifndef GRAPHOPT_TESTS_PLANTED_INSTANCES_H
#define GRAPHOPT_TESTS_PLANTED_INSTANCES_H

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "graphopt.h"
#include "instance.h"

namespace graphopt_test {

// n nodes, a Hamiltonian cycle through all of them in a random order, and
// every other edge i -> j (i != j) with probability `density`; costs in
// 0 .. maximumCost, the edges in random order.
inline Instance PlantedCycleInstance(int32_t n, double density,
                                     int32_t maximumCost, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::pair<int32_t, int32_t>> pairs;
  std::bernoulli_distribution drawn(density);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      if (i != j && drawn(random)) pairs.emplace_back(i, j);
    }
  }
  std::vector<int32_t> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  for (int32_t k = 0; k < n; ++k) {
    pairs.emplace_back(order[k], order[(k + 1) % n]);
  }
  std::shuffle(pairs.begin(), pairs.end(), random);
  Instance instance{n, {}};
  std::uniform_int_distribution<int32_t> cost(0, maximumCost);
  for (const auto& [i, j] : pairs) {
    instance.edges.push_back({i, j, cost(random)});
  }
  return instance;
}

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_PLANTED_INSTANCES_H
