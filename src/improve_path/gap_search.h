// SPDX-License-Identifier: MIT
// A search over orders that keep every precedence for one whose links are
// all edges: every move takes a short segment out of the path and puts it
// back elsewhere, only where no precedence breaks, so that a link of the
// path that is no edge (a gap) closes; gaps that survive a local minimum
// weigh more from then on (breakout), so the search leaves it.
#ifndef GRAPHOPT_IMPROVE_PATH_GAP_SEARCH_H
#define GRAPHOPT_IMPROVE_PATH_GAP_SEARCH_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "improve_path/arc_costs.h"
#include "improve_path/tour.h"
#include "precedences/precedences.h"

namespace graphopt {

// Moves the search may weigh, all gaps together: a small allowance and some
// per edge of the graph, at most GAP_SEARCH_MOST_STEPS (about a second at
// 10^4 nodes and 3 * 10^4 edges).
inline constexpr int64_t GAP_SEARCH_STEPS = int64_t{1} << 16;
inline constexpr int64_t GAP_SEARCH_STEPS_PER_EDGE = 2048;
inline constexpr int64_t GAP_SEARCH_MOST_STEPS = int64_t{1} << 23;
inline int64_t GapSearchSteps(int64_t edges) {
  return std::min(GAP_SEARCH_MOST_STEPS,
                  GAP_SEARCH_STEPS + GAP_SEARCH_STEPS_PER_EDGE * edges);
}
// The longest segment a move carries.
inline constexpr int32_t GAP_SEGMENT_LENGTH = 24;

// One move: the segment first .. last (consecutive along the path, node
// n - 1 not among them) is taken out and put back between `after` and its
// successor, `after` not in the segment nor its predecessor.
struct SegmentMove {
  int32_t first;
  int32_t last;
  int32_t after;
};

// The exchange of segments that makes `move` on `tour`.
Exchange ExchangeOf(const Tour& tour, const SegmentMove& move);

// Whether `move` keeps every precedence on `tour`, which keeps them all:
// only the segment's nodes pass others, so its nodes' lists are read
// against the ranks of the nodes they pass.
bool MoveKeepsPrecedences(const Tour& tour, const Precedences& precedences,
                          const SegmentMove& move);

// The search from `tour` (with `arcs`' links; every precedence kept): on
// success the tour is a valid path and the result true; otherwise the tour
// keeps every precedence, with no more gaps than it started with, after at
// most `stepBudget` moves weighed. Deterministic.
bool CloseGaps(Tour& tour, const ArcCosts& arcs,
               const Precedences& precedences, int64_t stepBudget);

}  // namespace graphopt

#endif  // GRAPHOPT_IMPROVE_PATH_GAP_SEARCH_H
