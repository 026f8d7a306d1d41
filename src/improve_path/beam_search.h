// SPDX-License-Identifier: MIT
// A breadth-first search for a path of edges that keeps every precedence:
// many partial paths from node n - 1's successor grow by one node per level
// side by side, each with the links its choices force, and only the most
// promising of each level go on, so that a choice that ruins one path does
// not end the search as it ends a depth-first one that cannot back up that
// far.
#ifndef GRAPHOPT_IMPROVE_PATH_BEAM_SEARCH_H
#define GRAPHOPT_IMPROVE_PATH_BEAM_SEARCH_H

#include <cstdint>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "precedences/precedences.h"

namespace graphopt {

// How many partial paths each level keeps.
inline constexpr int32_t BEAM_WIDTH = 256;

// Steps the search may take (edge entries read, state words copied): a few
// seconds at most; enough for the whole search at some 2000 nodes of 3 edges
// each, while at 10^4 nodes it gives up part way.
inline constexpr int64_t BEAM_SEARCH_STEPS = 300'000'000;

// A partial path is judged by this many live entries per node that still
// waits for an earlier node, less the live entries of the unplaced nodes that
// wait for none (lower first): a waiting node cannot be entered, and its
// entries die as their tails are placed, so the paths that leave few waiting
// come first, and among those the ones that leave the free nodes most ways in.
inline constexpr int64_t BEAM_WAITING_WEIGHT = 30;

// The beam's states stay under this many bytes; a larger graph is not
// searched.
inline constexpr int64_t BEAM_MEMORY_BYTES = int64_t{1} << 28;

// A path (first node .. node n - 1) over `graph` that keeps every precedence,
// found by the beam of `width` partial paths within `stepBudget` steps, or
// the empty vector. Deterministic: ties are broken by a hash of the partial
// path's node set and end drawn from a fixed seed. Throws std::bad_alloc when
// memory runs out.
std::vector<int32_t> BeamPathSearch(const Precedences& precedences,
                                    const CostGraph& graph, int32_t width,
                                    int64_t stepBudget);

}  // namespace graphopt

#endif  // GRAPHOPT_IMPROVE_PATH_BEAM_SEARCH_H
