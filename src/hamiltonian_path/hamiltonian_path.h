// SPDX-License-Identifier: MIT
// Minimum-weight Hamiltonian path ending at the highest-numbered node, found
// as a cycle-avoiding perfect matching of every node (as predecessor) to its
// successor.
#ifndef GRAPHOPT_HAMILTONIAN_PATH_H
#define GRAPHOPT_HAMILTONIAN_PATH_H

#include <cstdint>
#include <span>
#include <vector>

#include "graphopt.h"

namespace graphopt {

// Returns, for every node i, the node that directly follows it: the links
// form one cycle through all n nodes, and the Hamiltonian path is read from
// result[n - 1] (its first node) along the links to node n - 1 (its last).
// An edge (i, j, c) lets node j follow node i at cost c; self-edges and
// endpoints outside 0 .. n-1 are ignored. Returns the empty vector when no
// solution was found. Once 32 * n cycle cuts have been spent, a complete set
// of links is returned even when it forms several cycles (one of them through
// node n - 1). `edges` is only read, and only during the call.
std::vector<int32_t> MinimumWeightHamiltonianPath(int32_t n,
                                                  std::span<const Edge> edges);

}  // namespace graphopt

#endif  // GRAPHOPT_HAMILTONIAN_PATH_H
