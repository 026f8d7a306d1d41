// SPDX-License-Identifier: MIT
// The random sparse directed graphs of the benchmarks: a planted Hamiltonian
// cycle plus random further arcs, drawn from one seed so that every run (and
// every benchmark) times the same instances.
#ifndef GRAPHOPT_BENCH_SUPPORT_PLANTED_CYCLE_H
#define GRAPHOPT_BENCH_SUPPORT_PLANTED_CYCLE_H

#include <cstdint>
#include <vector>

#include "graphopt.h"

namespace graphopt_bench {

// A random Hamiltonian cycle through all n nodes, plus degree - 1 further
// edges out of every node to distinct random other nodes; costs uniform in
// 0 .. 1000. The edges come in a random order. Needs n > degree >= 1.
std::vector<Edge> PlantedCycleEdges(int32_t n, int32_t degree, uint64_t seed);

// A sequencing problem with a known solution: `order` is a random order of
// all n nodes that ends at node n - 1, and `edges` hold its n links (the link
// out of node n - 1 back to the first node included, so that the order is a
// Hamiltonian path in the sense of ImproveHamiltonianPath) plus `extra`
// further edges out of every node to distinct random other nodes; costs
// uniform in 0 .. 1000, the edges in a random order. Needs n > extra + 1.
struct PlantedPath {
  std::vector<int32_t> order;
  std::vector<Edge> edges;
};
PlantedPath PlantedPathEdges(int32_t n, int32_t extra, uint64_t seed);

// `count` distinct precedence pairs (before, after) that `order` keeps:
// positions p < q drawn uniformly, the pair (order[p], order[q]). Needs
// count <= n * (n - 1) / 2 for n = order.size().
std::vector<int32_t> PrecedencesAlong(const std::vector<int32_t>& order,
                                      int32_t count, uint64_t seed);

}  // namespace graphopt_bench

#endif  // GRAPHOPT_BENCH_SUPPORT_PLANTED_CYCLE_H
