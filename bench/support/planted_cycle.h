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

}  // namespace graphopt_bench

#endif  // GRAPHOPT_BENCH_SUPPORT_PLANTED_CYCLE_H
