// Minimum-weight perfect matching on a sparse bipartite graph.
#ifndef GRAPHOPT_HUNGARIAN_H
#define GRAPHOPT_HUNGARIAN_H

#include <cstdint>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "graphopt.h"

namespace graphopt {

// What a call leaves behind, for tests that pin down the final state. Filled
// only when the caller asks for it and the cost graph could be built.
struct MatchingTrace {
  CostGraph graph;                  // the lists in their final order
  std::vector<Cost> leftPotential;  // final potentials
  std::vector<Cost> rightPotential;
  std::vector<int32_t> tightEdgeCount;  // final tight prefix lengths
  int32_t searchCount = 0;              // augmenting searches started
  int32_t potentialChangeCount = 0;     // potential changes over all searches
};

// Returns, for every left node i, the right node matched to it in a perfect
// matching of least total cost, or the empty vector when no perfect matching
// exists. `n` left nodes and `n` right nodes; `edges` is taken over.
std::vector<int32_t> MinimumWeightPerfectMatching(
    int32_t n, std::vector<Edge> edges, MatchingTrace* trace = nullptr);

}  // namespace graphopt

#endif  // GRAPHOPT_HUNGARIAN_H
