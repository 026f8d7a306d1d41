// The cost graph both matching solvers search: for every left node, its list
// of (right node, cost) entries.
#ifndef GRAPHOPT_COST_GRAPH_H
#define GRAPHOPT_COST_GRAPH_H

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "graphopt.h"

namespace graphopt {

// No partner, no node, not set.
inline constexpr int32_t UNMATCHED = -1;
// Starting value of running minima over 32-bit quantities (counts, chain
// positions) and the mark of an unreachable chain.
inline constexpr int32_t INFINITE_COST = std::numeric_limits<int32_t>::max();

// Potentials, reduced costs and slacks are 64-bit. Costs are int32, so a
// reduced cost c - u - v stays exact as long as |u| and |v| stay within
// POTENTIAL_LIMIT (2^60): its magnitude is then below 2^31 + 2^61. The solvers
// refuse (with the empty result) a potential change that would take a
// potential past the limit, which no input whose potentials fit in int32 ever
// comes near.
using Cost = int64_t;
inline constexpr Cost POTENTIAL_LIMIT = Cost{1} << 60;
// Starting value of slacks and of minima over potentials. Within one search
// the potential changes add up to at most 2 * POTENTIAL_LIMIT, so a slack that
// was never recorded (INFINITE_SLACK minus those changes) stays above every
// recorded one and never goes negative.
inline constexpr Cost INFINITE_SLACK = std::numeric_limits<Cost>::max();

// One element of a left node's list.
struct Entry {
  int32_t rightNode;
  int32_t cost;

  friend bool operator==(const Entry&, const Entry&) = default;
};

// Indexed by left node: its entries, sorted by right node when built, one per
// right node (the cheapest of the edges joining the two nodes). The solvers
// reorder entries within a list but never add or remove one.
using CostGraph = std::vector<std::vector<Entry>>;

// Which edges enter the graph besides those with both endpoints in 0 .. n-1.
enum class SelfEdges {
  kKeep,    // bipartite matching: left node i and right node i are distinct
  kIgnore,  // Hamiltonian path: left node i and right node i are one node
};

// Builds the cost graph of `n` nodes from `edges`. Returns no graph when some
// node has no entering edge as a left node or as a right node (n = 0 gives an
// empty graph). Throws std::bad_alloc or std::length_error when memory runs
// out or n is negative.
std::optional<CostGraph> BuildCostGraph(int32_t n,
                                        const std::vector<Edge>& edges,
                                        SelfEdges selfEdges);

}  // namespace graphopt

#endif  // GRAPHOPT_COST_GRAPH_H
