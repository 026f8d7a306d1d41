// SPDX-License-Identifier: MIT
// Whole-state checks of the solvers' results, as predicates that tests,
// fuzz targets and benchmarks call. The solvers themselves do not run them:
// each costs a pass over the whole input.
#ifndef GRAPHOPT_INVARIANTS_H
#define GRAPHOPT_INVARIANTS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "graphopt.h"
#include "vocabulary.h"

namespace graphopt {

// Whether `leftMatchedTo` gives each of the n left nodes its own right node
// over an edge that enters the cost graph of `edges`.
inline bool IsPerfectMatchingOverEdges(
    int32_t n, const std::vector<Edge>& edges, SelfEdges selfEdges,
    const std::vector<int32_t>& leftMatchedTo) {
  if (n < 0 || leftMatchedTo.size() != static_cast<std::size_t>(n)) {
    return false;
  }
  std::vector<bool> taken(static_cast<std::size_t>(n), false);
  for (const int32_t j : leftMatchedTo) {
    if (j < 0 || j >= n || taken[j]) return false;
    taken[j] = true;
  }
  std::vector<bool> overEdge(static_cast<std::size_t>(n), false);
  for (const Edge& edge : edges) {
    if (EntersCostGraph(edge, n, selfEdges) &&
        leftMatchedTo[edge.leftNode] == edge.rightNode) {
      overEdge[edge.leftNode] = true;
    }
  }
  return std::all_of(overEdge.begin(), overEdge.end(),
                     [](bool matched) { return matched; });
}

// Whether the links node i -> successor[i] form one cycle through all nodes
// (there is at least one node).
inline bool FormsOneCycle(const std::vector<int32_t>& successor) {
  const std::size_t n = successor.size();
  if (n == 0) return false;
  int32_t x = 0;
  for (std::size_t steps = 1; steps <= n; ++steps) {
    x = successor[x];
    if (x < 0 || static_cast<std::size_t>(x) >= n) return false;
    if (x == 0) return steps == n;
  }
  return false;
}

// Whether the links node i -> successor[i] form one path through all n >= 2
// nodes that ends at node n - 1, whose n links (the one out of node n - 1
// names the first node) are all edges of the cost graph of `edges` with
// self-edges ignored: a successor of its own over an edge for every node,
// and one cycle through all of them.
inline bool IsPathOverEdges(int32_t n, const std::vector<Edge>& edges,
                            const std::vector<int32_t>& successor) {
  return n >= 2 &&
         IsPerfectMatchingOverEdges(n, edges, SelfEdges::kIgnore, successor) &&
         FormsOneCycle(successor);
}

// Whether the path `order` (per position its node, a permutation of
// 0 .. n-1) keeps every precedence: for each pair (before, after) of
// `precedencePairs`, node `before` comes earlier than node `after`. A pair
// that names a node outside 0 .. n-1 is not kept.
inline bool KeepsEveryPrecedence(const std::vector<int32_t>& order,
                                 const std::vector<int32_t>& precedencePairs) {
  const std::size_t n = order.size();
  std::vector<std::size_t> position(n, n);
  for (std::size_t p = 0; p < n; ++p) {
    if (order[p] < 0 || static_cast<std::size_t>(order[p]) >= n) return false;
    position[order[p]] = p;
  }
  for (std::size_t k = 0; k + 1 < precedencePairs.size(); k += 2) {
    const int32_t before = precedencePairs[k];
    const int32_t after = precedencePairs[k + 1];
    if (before < 0 || static_cast<std::size_t>(before) >= n || after < 0 ||
        static_cast<std::size_t>(after) >= n ||
        position[before] >= position[after]) {
      return false;
    }
  }
  return true;
}

// Whether the potentials certify that the matching is of least cost: no
// entry of `graph` has a negative reduced cost, and every matched pair has
// an entry of reduced cost 0.
inline bool PotentialsCertifyMatching(
    const CostGraph& graph, const std::vector<Cost>& leftPotential,
    const std::vector<Cost>& rightPotential,
    const std::vector<int32_t>& leftMatchedTo) {
  const std::size_t n = graph.size();
  if (leftPotential.size() != n || rightPotential.size() != n ||
      leftMatchedTo.size() != n) {
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    bool matchedPairTight = false;
    for (const Entry& entry : graph[i]) {
      if (entry.rightNode < 0 ||
          static_cast<std::size_t>(entry.rightNode) >= n) {
        return false;
      }
      const Cost reducedCost =
          entry.cost - leftPotential[i] - rightPotential[entry.rightNode];
      if (reducedCost < 0) return false;
      if (entry.rightNode == leftMatchedTo[i] && reducedCost == 0) {
        matchedPairTight = true;
      }
    }
    if (!matchedPairTight) return false;
  }
  return true;
}

}  // namespace graphopt

#endif  // GRAPHOPT_INVARIANTS_H
