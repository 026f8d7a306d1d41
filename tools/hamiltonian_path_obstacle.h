// SPDX-License-Identifier: MIT
// Why a problem can have no Hamiltonian path, when its edges or its
// precedences alone show it: the checks that `graphopt path` and
// `graphopt sequence` run before they allocate anything in proportion to the
// node count.
#ifndef GRAPHOPT_TOOLS_HAMILTONIAN_PATH_OBSTACLE_H
#define GRAPHOPT_TOOLS_HAMILTONIAN_PATH_OBSTACLE_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphopt.h"

namespace graphopt_cli {

// The reason no path through the `n` nodes can end at node n - 1 and close
// back to its first node over `edges` (self-edges are no links): n = 1, or
// a node without a link out or in, named as the file names it (node 0 is
// `firstName`). Nothing when the edges do not show one; n = 0 shows none.
// Allocates in proportion to the edges only, so a huge n with few edges is
// answered at once.
std::optional<std::string> HamiltonianPathObstacle(int32_t n,
                                                   std::span<const Edge> edges,
                                                   int64_t firstName);

// The reason no order of the `n` nodes that ends at node n - 1 can keep the
// `precedences`, pairs (before, after), when they alone show it: node n - 1
// put before another node, or a cycle of pairs (contradictory pairs among
// them). Allocates in proportion to the pairs only.
std::optional<std::string> PrecedenceObstacle(
    int32_t n, const std::vector<int32_t>& precedences, int64_t firstName);

}  // namespace graphopt_cli

#endif  // GRAPHOPT_TOOLS_HAMILTONIAN_PATH_OBSTACLE_H
