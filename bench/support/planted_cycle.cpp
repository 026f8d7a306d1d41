// SPDX-License-Identifier: MIT
#include "planted_cycle.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <random>
#include <set>
#include <utility>

namespace graphopt_bench {
namespace {

// The edges i -> next[i] and `further` more out of every node i to distinct
// random other nodes, costs uniform in 0 .. 1000, in a random order.
std::vector<Edge> AroundSuccessors(const std::vector<int32_t>& next,
                                   int32_t further, std::mt19937_64& random) {
  const auto n = static_cast<int32_t>(next.size());
  std::uniform_int_distribution<int32_t> cost(0, 1000);
  std::uniform_int_distribution<int32_t> node(0, n - 1);
  std::vector<Edge> edges;
  edges.reserve(static_cast<std::size_t>(n) * (further + 1));
  std::vector<int32_t> chosen;
  for (int32_t i = 0; i < n; ++i) {
    // The planted successor goes in first, so the search below also rejects random draws that
    // repeat it.
    chosen.assign(1, next[i]);
    // Redraws until the list is full, which ends only if node i has enough other nodes: with n = 5
    // there are 4 targets, so further = 3 takes them all and further = 4 would loop forever.
    while (static_cast<int32_t>(chosen.size()) < further + 1) {
      const int32_t j = node(random);
      if (j != i &&
          std::find(chosen.begin(), chosen.end(), j) == chosen.end()) {
        chosen.push_back(j);
      }
    }
    for (const int32_t j : chosen) edges.push_back({i, j, cost(random)});
  }
  // Without this the edges would stay grouped by source node, with the planted edge first in each
  // group.
  std::shuffle(edges.begin(), edges.end(), random);
  return edges;
}

}  // namespace

std::vector<Edge> PlantedCycleEdges(int32_t n, int32_t degree, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  std::vector<int32_t> next(n);
  // The modulo closes the cycle: order {2, 0, 1} gives next[2] = 0, next[0] = 1 and next[1] = 2.
  for (int32_t k = 0; k < n; ++k) next[order[k]] = order[(k + 1) % n];
  // The planted edge counts towards the degree, hence one less here. The generator carries on from
  // the shuffle, so the order of these steps is part of what a seed yields.
  return AroundSuccessors(next, degree - 1, random);
}

PlantedPath PlantedPathEdges(int32_t n, int32_t extra, uint64_t seed) {
  std::mt19937_64 random(seed);
  PlantedPath planted;
  planted.order.resize(n);
  std::iota(planted.order.begin(), planted.order.end(), 0);
  // iota left node n - 1 in the last place, and stopping the shuffle one short keeps it there as
  // the end of the path.
  std::shuffle(planted.order.begin(), planted.order.end() - 1, random);
  std::vector<int32_t> next(n);
  for (int32_t k = 0; k < n; ++k) {
    next[planted.order[k]] = planted.order[(k + 1) % n];
  }
  planted.edges = AroundSuccessors(next, extra, random);
  return planted;
}

std::vector<int32_t> PrecedencesAlong(const std::vector<int32_t>& order,
                                      int32_t count, uint64_t seed) {
  std::mt19937_64 random(seed);
  const auto n = static_cast<int32_t>(order.size());
  std::uniform_int_distribution<int32_t> position(0, n - 1);
  std::set<std::pair<int32_t, int32_t>> drawn;
  std::vector<int32_t> pairs;
  // Counts distinct pairs, not draws, so a count above n * (n - 1) / 2 would never be reached.
  while (static_cast<int32_t>(drawn.size()) < count) {
    int32_t p = position(random);
    int32_t q = position(random);
    if (p == q) continue;
    // Puts the earlier position first, so the pair agrees with the order and both ways of drawing
    // it count as one. For order {3, 0, 2}, drawing 2 then 0 gives the pair (3, 2).
    if (p > q) std::swap(p, q);
    if (drawn.insert({p, q}).second) {
      pairs.push_back(order[p]);
      pairs.push_back(order[q]);
    }
  }
  return pairs;
}

}  // namespace graphopt_bench
