// SPDX-License-Identifier: MIT
// Chains of segment exchanges: deeper moves for graphs where most pairs of
// nodes are no edge. An exchange replaces three links, and once two of its
// new links are picked from the candidate lists the third is fixed, which
// on a sparse graph is rarely an edge. A chain lets that third link be
// missing for a while: it is the gap of the next exchange, whose first new
// link leaves the gap's tail (or, backward, enters its head), and so on
// until the gap's link is an edge. Every step must keep the gain so far
// positive, as in a Lin-Kernighan search; the exchanges of a chain are
// tried on a pending tour over the real one (links and positions computed
// from the exchanges on top of it), so that a chain that is not taken costs
// no shift of the tour's array.
#ifndef GRAPHOPT_IMPROVE_PATH_CHAINS_H
#define GRAPHOPT_IMPROVE_PATH_CHAINS_H

#include <array>
#include <cstdint>

#include "improve_path/arc_costs.h"
#include "improve_path/local_search.h"
#include "improve_path/tour.h"
#include "precedences/precedences.h"

namespace graphopt {


// A tour with up to CHAIN_DEPTH exchanges applied on top of `tour` without
// touching it: links and distances as they would be after the exchanges.
class PendingTour {
 public:
  PendingTour(const Tour& tour, const ArcCosts& arcs)
      : tour_(tour), arcs_(arcs) {}

  int32_t size() const { return size_; }
  const Exchange& exchange(int32_t k) const { return levels_[k].exchange; }
  int32_t Successor(int32_t x) const;
  int32_t Predecessor(int32_t x) const;
  // the steps forward from x to y, 0 .. n - 1
  int32_t Distance(int32_t x, int32_t y) const {
    const int32_t d = Position(y) - Position(x);
    return d < 0 ? d + tour_.n : d;
  }
  // the cost of the link out of x (MISSING_LINK when it is no edge)
  Cost LinkOut(int32_t x) const;
  // applies `exchange` (three distinct nodes in this order along the
  // pending tour) on top; size() < CHAIN_DEPTH
  void Push(const Exchange& exchange);
  void Pop() { --size_; }
  // Whether `exchange` (three distinct nodes in this order along the
  // pending tour) would break a precedence, on a pending tour that keeps
  // every one: along the path the two segments without node n - 1 change
  // places, and a pair breaks when its earlier node is in the first and its
  // later one in the second.
  bool Breaks(const Precedences& precedences, const Exchange& exchange) const;

 private:
  struct Link {
    int32_t tail;
    int32_t head;
    Cost cost;
  };
  struct Level {
    Exchange exchange;
    int32_t start;    // the position of exchange.a before it
    int32_t length1;  // the nodes after a up to b
    int32_t length2;  // the nodes after b up to c
    std::array<Link, 3> links;  // the links it adds
  };
  // a position on the pending tour (not the array's: the same up to a
  // rotation)
  int32_t Position(int32_t x) const;

  const Tour& tour_;
  const ArcCosts& arcs_;
  std::array<Level, CHAIN_DEPTH> levels_;  // the first size_ in use
  int32_t size_ = 0;
};

// A chain found: its exchanges, first to last, and what they gain.
struct Chain {
  std::array<Exchange, CHAIN_DEPTH> exchanges{};
  int32_t size = 0;
  Cost gain = 0;
  int64_t steps = 0;  // the exchanges the search weighed
};

// The chain of most gain from the link out of t1 (forward: the gap's head
// stays, its tail moves) or into t1 (backward), among the chains of the
// fewest exchanges that gain at all; from a link that is no edge, among all
// the chains of a wider search (see chains.cpp). Size 0 when none gains.
// Without precedences only: the gain is the links'.
Chain FindChain(const Search& search, int32_t t1, bool backward);

// The chain of most gain from the link out of t1 (backward: into t1) among
// the chains `breadth` reaches, or with `stopEarly` among those of the
// fewest exchanges that gain. With `reduced` (and the search's potentials
// set) a chain's gain so far is of reduced costs: from a link of reduced
// cost 0 none starts, and from one above 0 the search follows the links
// that cost little more than the assignment's. On a tour that keeps every
// precedence, each exchange of a chain keeps them on the tour the chain has
// made so far (PendingTour::Breaks), so that the chain keeps them all; the
// chains that break one for a while and mend it later are not searched.
// Size 0 when none gains.
Chain FindChainWith(const Search& search, int32_t t1, bool backward,
                    const Breadth& breadth, bool stopEarly, bool reduced);

// The chain of FindChain (of the fewest exchanges that gain, from a link
// that is an edge) among those that keep every precedence, on a tour that
// keeps them all (see FindChainWith).
Chain FindKeepingChain(const Search& search, int32_t t1, bool backward);

// Applies `chain` to the search's tour (in its journal when that records)
// and queues the ends of its links.
void ApplyChain(Search& search, const Chain& chain);

// ApplyChain, unless the chain leaves more precedences broken than the tour
// had: then the tour is as before and nothing is queued. Returns whether it
// applied.
bool ApplyChainKeepingPrecedences(Search& search, const Chain& chain);

}  // namespace graphopt

#endif  // GRAPHOPT_IMPROVE_PATH_CHAINS_H
