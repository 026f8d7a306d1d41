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

// Block labels stay within +-LABEL_LIMIT (a block is numbered from 0 again
// before one would leave it), so every label fits in 32 bits.
inline constexpr int32_t LABEL_LIMIT = int32_t{1} << 30;

// The cycle through all n nodes, as a doubly linked list cut into blocks of
// consecutive nodes: every node knows its block and a label that grows by
// one from node to node within the block, every block its rank among the
// blocks and the position of its first node. So a node's successor is one
// read, its position (hence the order of any nodes along the cycle) two.
// An exchange of segments that moves few nodes (a block's capacity at
// most) lets them trade places; a longer one splits at most three blocks,
// reorders the list of blocks and merges small neighbours again: it costs
// time in proportion to the size of a block and their number, about sqrt(n)
// each, not to the nodes it moves. Positions are cyclic: the path starts after
// node n - 1, wherever that stands, and ends at it.
struct Tour {
  int32_t n = 0;
  std::vector<int32_t> next;      // per node: its successor
  std::vector<int32_t> previous;  // per node: its predecessor
  struct Place {
    int32_t block;  // the node's block
    int32_t label;  // blockBase of its block plus its place within the block
  };
  std::vector<Place> place;          // per node
  std::vector<int32_t> blockFirst;   // per block: its first node
  std::vector<int32_t> blockLast;    // per block: its last node
  std::vector<int32_t> blockSize;    // per block: its nodes
  std::vector<int32_t> blockBase;    // per block: the label of its first
                                     // node, within +-LABEL_LIMIT
  std::vector<int32_t> blockOffset;  // per block: the position of its first
                                     // node; the block of rank 0 starts at 0
  std::vector<int64_t> blockShift;   // per block: blockOffset - blockBase
  std::vector<int32_t> blockRank;    // per block: its place in `blocks`
  std::vector<int32_t> blocks;       // the blocks in cycle order
  std::vector<int32_t> freeBlocks;   // block numbers not in use
  std::vector<Place> slots;          // room for the places of a move's nodes
  // How SetTour cuts the cycle into blocks: one block (every move in
  // place, in time in proportion to the nodes it moves, with `order` kept:
  // for tours whose moves are mostly short), blocks of about sqrt(n) nodes
  // (for long moves), or the capacity set below.
  enum class Blocking { kOne, kRoot, kCapacity };
  Blocking blocking = Blocking::kOne;
  int32_t blockCapacity = 0;  // the most nodes two neighbours may have
                              // together and be merged
  std::vector<int32_t> order;  // with one block: per position its node;
                               // else empty
  std::vector<Cost> linkCost;     // per node: cost of the link to its
                                  // successor, MISSING_LINK when no edge
  Cost cost = 0;  // sum of the link costs that are edges: n int32 values, so
                  // within n * 2^31 < 2^62
  int64_t missingLinks = 0;       // links that are no edge
  int64_t brokenPrecedences = 0;  // pairs whose later node comes first

  int32_t Successor(int32_t x) const { return next[x]; }
  int32_t Predecessor(int32_t x) const { return previous[x]; }
  // the place of x in the cycle, 0 .. n - 1
  int32_t Position(int32_t x) const {
    const Place at = place[x];
    return static_cast<int32_t>(blockShift[at.block] + at.label);
  }
  // the node at position p, 0 .. n - 1
  int32_t NodeAt(int32_t p) const {
    return order.empty() ? NodeInBlocks(p) : order[p];
  }
  // NodeAt from the blocks
  int32_t NodeInBlocks(int32_t p) const;
  // the steps forward from x to y, 0 .. n - 1
  int32_t Distance(int32_t x, int32_t y) const {
    const int32_t d = Position(y) - Position(x);
    return d < 0 ? d + n : d;
  }
  // the place of x in the path: 0 for its first node, n - 1 for node n - 1
  int32_t Rank(int32_t x) const {
    const int32_t d = Distance(n - 1, x);
    return d == 0 ? n - 1 : d - 1;
  }
  // the nodes from position 0 on
  std::vector<int32_t> Order() const;
  // the node `steps` (0 .. n - 1) places after x
  int32_t Ahead(int32_t x, int32_t steps) const {
    if (order.empty()) return AheadInBlocks(x, steps);
    const int32_t p = Position(x) + steps;
    return order[p >= n ? p - n : p];
  }
  // Ahead along the links
  int32_t AheadInBlocks(int32_t x, int32_t steps) const;
  Score score() const { return Score{missingLinks + brokenPrecedences, cost}; }
};

// Sets `tour` to the cycle of `order` (every node once, in any rotation),
// with its links costed and its broken precedences counted; `order`'s first
// node gets position 0.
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

// The two of the three segments of `exchange` that change places along the
// path (the third holds node n - 1 at its end or lies after it): `early`
// before `late`, by their first nodes and lengths.
struct SwappingSegments {
  int32_t early;
  int32_t earlyLength;
  int32_t late;
  int32_t lateLength;
};
// Over a tour of n nodes or a chain's tour in the making (anything with
// Successor and Distance).
template <class AnyTour>
SwappingSegments SegmentsThatSwap(const AnyTour& tour, int32_t n,
                                  const Exchange& exchange) {
  const int32_t first1 = tour.Successor(exchange.a);
  const int32_t length1 = tour.Distance(exchange.a, exchange.b);
  const int32_t first2 = tour.Successor(exchange.b);
  const int32_t length2 = tour.Distance(exchange.b, exchange.c);
  const int32_t first3 = tour.Successor(exchange.c);
  const int32_t length3 = n - length1 - length2;
  const int32_t last = tour.Distance(exchange.a, n - 1);
  if (last >= 1 && last <= length1) {
    return {first2, length2, first3, length3};
  }
  if (last > length1 && last <= length1 + length2) {
    return {first3, length3, first1, length1};
  }
  return {first1, length1, first2, length2};
}

// The change in broken precedences that `exchange` makes. Along the path the
// two of the three segments without node n - 1 change places, so only pairs
// between those two change; the shorter one's lists are scanned. The count
// stops at `cap` once the change is sure to reach it: when the pairs it
// breaks exceed by `cap` those the tour breaks (the most it can mend); a
// change below `cap` is exact.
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
    Cost removed[3];  // the costs of the links out of a, b and c it removed
  };
  std::vector<Move> moves;
  bool recording = false;
};

// Applies `exchange`, whose precedence change is `precedenceChange`, and
// records it in `journal` when that records. The links of the three nodes
// change, and the two neighbouring segments of the fewest nodes change
// places: node by node when they are short, else block by block (two that
// do not pass the block of rank 0, the fewest blocks of such); the other
// nodes keep their positions.
void ApplyExchange(Tour& tour, const ArcCosts& arcs, const Exchange& exchange,
                   int64_t precedenceChange, Journal& journal);

// The costs of the three links an exchange (a, b, c) brings in, each an
// edge's cost or MISSING_LINK: a -> the node after b, b -> the node after c
// and c -> the node after a.
struct AddedLinks {
  Cost fromA;
  Cost fromB;
  Cost fromC;
};

// ApplyExchange with the costs of the new links known to the caller (the
// ones ArcCosts gives): no look-up.
void ApplyExchange(Tour& tour, const Exchange& exchange,
                   int64_t precedenceChange, const AddedLinks& added,
                   Journal& journal);

// Takes back the journal's moves, the last one first, and clears it; the
// tour is then exactly as before the first of them (its links at the costs
// the journal kept, without a look-up).
void TakeBack(Tour& tour, const ArcCosts& arcs, Journal& journal);

}  // namespace graphopt

#endif  // GRAPHOPT_IMPROVE_PATH_TOUR_H
