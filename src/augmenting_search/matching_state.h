// SPDX-License-Identifier: MIT
// The state that both matching solvers keep for one call, and the steps with
// which both begin: the cost graph, the initial potentials and the tight
// prefixes.
#ifndef GRAPHOPT_MATCHING_STATE_H
#define GRAPHOPT_MATCHING_STATE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "check.h"
#include "cost_graph/cost_graph.h"
#include "graphopt.h"
#include "vocabulary.h"

namespace graphopt {

// Left node i and right node j are joined by the entries of list i. In the
// Hamiltonian path solver node x is both left node x (a predecessor) and
// right node x (a successor).
struct MatchingState {
  int32_t n = 0;                           // left nodes, and right nodes
  CostGraph graph;                         // per left node: its (right node,
                                           // cost) entries, the tight prefix
                                           // first
  std::vector<Cost> leftPotential;         // per left node: its dual potential
  std::vector<Cost> rightPotential;        // per right node: its dual potential
  std::vector<int32_t> tightEdgeCount;     // per left node: length of the tight
                                           // prefix at the front of its list
  std::vector<int32_t> leftMatchedTo;      // per left node: its right node, or
                                           // UNMATCHED
  std::vector<int32_t> rightMatchedTo;     // per right node: its left node, or
                                           // UNMATCHED
  int32_t currentMatchingCardinality = 0;  // matched pairs
  int64_t dualStepCount = 0;  // dual steps of all searches, those by 0 and
                              // the failing ones included
};

// Builds the cost graph of `edges` into `state`. Returns false when there is
// none, or when it has no node: the solver's result is then empty.
inline bool TakeCostGraph(MatchingState& state, int32_t n,
                          std::span<const Edge> edges, SelfEdges selfEdges) {
  std::optional<CostGraph> graph = BuildCostGraph(n, edges, selfEdges);
  if (!graph || n == 0) return false;
  state.n = n;
  state.graph = std::move(*graph);
  return true;
}

// The left potential of node i is the least cost of its list; the right
// potential of node j the least cost - leftPotential over the input edges
// into j. Entries hold the least cost of the edges they stand for, so the
// edges give the same minima as the entries, except that the Hamiltonian
// path solver's self-edges, left out of its graph, take part here.
inline void ComputeInitialPotentials(MatchingState& state,
                                     std::span<const Edge> edges) {
  const int32_t n = state.n;
  state.leftPotential.assign(static_cast<std::size_t>(n), INFINITE_SLACK);
  for (int32_t i = 0; i < n; ++i) {
    for (const Entry& entry : state.graph[i]) {
      state.leftPotential[i] =
          std::min<Cost>(state.leftPotential[i], entry.cost);
    }
  }
  state.rightPotential.assign(static_cast<std::size_t>(n), INFINITE_SLACK);
  for (const Edge& edge : edges) {
    if (edge.leftNode < 0 || edge.leftNode >= n || edge.rightNode < 0 ||
        edge.rightNode >= n) {
      continue;
    }
    const Cost d = edge.cost - state.leftPotential[edge.leftNode];
    state.rightPotential[edge.rightNode] =
        std::min(state.rightPotential[edge.rightNode], d);
  }
}

// Moves the tight entries of every list to its front, keeping their order;
// the others stay behind in the order the exchanges leave them.
inline void BuildTightPrefixes(MatchingState& state) {
  const std::vector<Cost>& leftPotential = state.leftPotential;
  const std::vector<Cost>& rightPotential = state.rightPotential;
  const std::size_t n = state.graph.size();
  state.tightEdgeCount.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<Entry>& list = state.graph[i];
    std::size_t m = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
      const int32_t j = list[k].rightNode;
      const Cost reducedCost =
          list[k].cost - rightPotential[j] - leftPotential[i];
      GRAPHOPT_CHECK(reducedCost >= 0);
      if (reducedCost == 0) {
        if (k != m) std::swap(list[k], list[m]);
        ++m;
      }
    }
    state.tightEdgeCount[i] = static_cast<int32_t>(m);
  }
}

}  // namespace graphopt

#endif  // GRAPHOPT_MATCHING_STATE_H
