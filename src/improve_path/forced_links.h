// SPDX-License-Identifier: MIT
// A search for a path of edges from scratch, for graphs so sparse that the
// local search's walk over tours with missing links rarely closes them: the
// links every Hamiltonian cycle must use are forced, then a depth-first
// search extends a path from node n - 1, forcing what every choice implies,
// restarted with other tie-breaks within a budget of steps.
#ifndef GRAPHOPT_IMPROVE_PATH_FORCED_LINKS_H
#define GRAPHOPT_IMPROVE_PATH_FORCED_LINKS_H

#include <cstdint>
#include <optional>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "precedences/precedences.h"

namespace graphopt {

// Steps the search may take in all its rounds together: a fixed allowance
// and some per edge of the graph, so that its time stays in proportion to
// the graph's size (a few seconds at 10^4 nodes and 3 * 10^5 edges when it
// finds nothing).
inline constexpr int64_t GUIDED_SEARCH_STEPS = 1 << 20;
inline constexpr int64_t GUIDED_SEARCH_STEPS_PER_EDGE = 512;

// `graph` without the edges no Hamiltonian cycle can use once the links
// every one must use are forced: a node with one edge left in (or out) must
// use it, which rules out the other edges out of its tail (into its head)
// and the edge that would close a chain of forced links into a cycle of
// fewer than n nodes, until nothing more follows. The lists keep their
// order. None when that leaves a node without an edge in or out, or forces
// a short cycle: then there is no Hamiltonian cycle.
std::optional<CostGraph> PossibleLinks(const CostGraph& graph);

// A path (first node .. node n - 1) over `graph` that keeps every
// precedence, or the empty vector when none was found within `stepBudget`
// steps. Throws std::bad_alloc when memory runs out.
std::vector<int32_t> GuidedPathSearch(const Precedences& precedences,
                                      const CostGraph& graph,
                                      int64_t stepBudget);

}  // namespace graphopt

#endif  // GRAPHOPT_IMPROVE_PATH_FORCED_LINKS_H
