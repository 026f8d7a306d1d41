// SPDX-License-Identifier: MIT
// The tour of the path improvement: the path closed into a cycle by the link
// out of node n - 1, kept as a cyclic array with every node's position, its
// links costed, its missing links and broken precedences counted, the one
// move the search makes (exchanging two adjacent segments) and the journal
// that takes moves back.
#ifndef GRAPHOPT_IMPROVE_PATH_TOUR_H
#define GRAPHOPT_IMPROVE_PATH_TOUR_H

#include <cstdint>
#include <vector>

#include "improve_path/arc_costs.h"
#include "precedences/precedences.h"
#include "vocabulary.h"

namespace graphopt {

// How far a tour is from being done: missing links and broken precedences
// come before cost. A tour is a valid path when `infeasible` is 0.
struct Score {
  int64_t infeasible = 0;  // links that are no edge + precedences broken
  Cost cost = 0;           // the links that are edges

  friend bool operator==(const Score&, const Score&) = default;
  friend bool operator<(const Score& a, const Score& b) {
    return a.infeasible != b.infeasible ? a.infeasible < b.infeasible
                                        : a.cost < b.cost;
  }
  friend bool operator<=(const Score& a, const Score& b) { return !(b < a); }
};

// The cycle through all n nodes. Positions are cyclic: the path starts after
// node n - 1, wherever that stands, and ends at it.
struct Tour {
  int32_t n = 0;
  std::vector<int32_t> order;     // per position: its node
  std::vector<int32_t> position;  // per node: its position in `order`
  std::vector<Cost> linkCost;     // per node: cost of the link to its
                                  // successor, MISSING_LINK when no edge
  Cost cost = 0;  // sum of the link costs that are edges: n int32 values, so
                  // within n * 2^31 < 2^62
  int64_t missingLinks = 0;       // links that are no edge
  int64_t brokenPrecedences = 0;  // pairs whose later node comes first
  std::vector<int32_t> buffer;    // room for the nodes a move shifts

  int32_t Successor(int32_t x) const {
    const int32_t p = position[x];
    return order[p == n - 1 ? 0 : p + 1];
  }
  int32_t Predecessor(int32_t x) const {
    const int32_t p = position[x];
    return order[p == 0 ? n - 1 : p - 1];
  }
  // the steps forward from x to y, 0 .. n - 1
  int32_t Distance(int32_t x, int32_t y) const {
    const int32_t d = position[y] - position[x];
    return d < 0 ? d + n : d;
  }
  // the place of x in the path: 0 for its first node, n - 1 for node n - 1
  int32_t Rank(int32_t x) const {
    const int32_t d = Distance(n - 1, x);
    return d == 0 ? n - 1 : d - 1;
  }
  Score score() const { return Score{missingLinks + brokenPrecedences, cost}; }
};

// Sets `tour` to the cycle of `order` (every node once, in any rotation),
// with its links costed and its broken precedences counted.
void SetTour(Tour& tour, const ArcCosts& arcs, const Precedences& precedences,
             const std::vector<int32_t>& order);

// The successor list of the tour: result[x] follows x, result[n - 1] is the
// path's first node.
std::vector<int32_t> SuccessorsOf(const Tour& tour);

// One exchange of segments. With the distinct nodes a, b and c in this order
// along the cycle, the segments S1 = after a .. b and S2 = after b .. c
// change places: the links out of a, b and c are replaced by a -> first of
// S2, c -> first of S1 and b -> the node after c. Taking it back is the
// exchange (a, c, b).
struct Exchange {
  int32_t a;
  int32_t b;
  int32_t c;
};

// The change in broken precedences that `exchange` makes. Along the path the
// two of the three segments without node n - 1 change places, so only pairs
// between those two change; the shorter one's lists are scanned. When the
// tour breaks no precedence, the count stops at `cap` (which the change
// cannot then be compensated beyond), else it is exact.
int64_t PrecedenceChange(const Tour& tour, const Precedences& precedences,
                         const Exchange& exchange, int64_t cap);

// The change of the three links `exchange` replaces, each an edge's cost or
// MISSING_LINK: removed minus added, so positive for a cheaper tour.
Cost LinkGain(const Tour& tour, const ArcCosts& arcs, const Exchange& exchange);

// The moves applied since the journal was last cleared, while it records,
// each with its change in broken precedences.
struct Journal {
  struct Move {
    Exchange exchange;
    int64_t precedenceChange;
  };
  std::vector<Move> moves;
  bool recording = false;
};

// Applies `exchange`, whose precedence change is `precedenceChange`, and
// records it in `journal` when that records. In the array the two adjacent
// segments of the three with the fewest nodes together change places, so a
// move costs time in proportion to the nodes of its two shortest segments.
void ApplyExchange(Tour& tour, const ArcCosts& arcs, const Exchange& exchange,
                   int64_t precedenceChange, Journal& journal);

// Takes back the journal's moves, the last one first, and clears it; the
// tour is then exactly as before the first of them.
void TakeBack(Tour& tour, const ArcCosts& arcs, Journal& journal);

}  // namespace graphopt

#endif  // GRAPHOPT_IMPROVE_PATH_TOUR_H
