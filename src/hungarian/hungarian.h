// SPDX-License-Identifier: MIT
// Minimum-weight perfect matching on a sparse bipartite graph.
#ifndef GRAPHOPT_HUNGARIAN_H
#define GRAPHOPT_HUNGARIAN_H

#include <cstdint>
#include <span>
#include <vector>

#include "graphopt.h"

namespace graphopt {

// Returns, for every left node i, the right node matched to it in a perfect
// matching of least total cost, or the empty vector when no perfect matching
// exists. `n` left nodes and `n` right nodes; `edges` is only read, and only
// during the call.
std::vector<int32_t> MinimumWeightPerfectMatching(int32_t n,
                                                  std::span<const Edge> edges);

}  // namespace graphopt

#endif  // GRAPHOPT_HUNGARIAN_H
