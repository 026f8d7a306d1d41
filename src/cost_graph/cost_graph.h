// SPDX-License-Identifier: MIT
// The cost graph both matching solvers search: for every left node, its list
// of (right node, cost) entries.
#ifndef GRAPHOPT_COST_GRAPH_H
#define GRAPHOPT_COST_GRAPH_H

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "graphopt.h"
#include "vocabulary.h"

namespace graphopt {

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

// Whether `edge` enters the cost graph of `n` nodes: both ends in 0 .. n-1
// and, where left node i and right node i are one node, not a self-edge.
inline bool EntersCostGraph(const Edge& edge, int32_t n, SelfEdges selfEdges) {
  return edge.leftNode >= 0 && edge.leftNode < n && edge.rightNode >= 0 &&
         edge.rightNode < n &&
         (selfEdges == SelfEdges::kKeep || edge.leftNode != edge.rightNode);
}

// Builds the cost graph of `n` nodes from `edges`, in time linear in n and the
// number of edges. Returns no graph when some node has no entering edge as a
// left node or as a right node (n = 0 gives an empty graph). Throws
// std::bad_alloc or std::length_error when memory runs out or n is negative.
std::optional<CostGraph> BuildCostGraph(int32_t n, std::span<const Edge> edges,
                                        SelfEdges selfEdges);

}  // namespace graphopt

#endif  // GRAPHOPT_COST_GRAPH_H
