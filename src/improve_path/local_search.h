// SPDX-License-Identifier: MIT
// The search of the path improvement: a descent by segment exchanges found
// along the candidate lists (on sparse graphs also by chains of them,
// chains.h), kicks that reorder three short segments, and the iterated
// local search that alternates them and stops on stagnation.
// It runs on any tour, valid or not: missing links and broken precedences
// count before cost (see Score), so the same search mends a tour and then
// makes it cheaper.
#ifndef GRAPHOPT_IMPROVE_PATH_LOCAL_SEARCH_H
#define GRAPHOPT_IMPROVE_PATH_LOCAL_SEARCH_H

#include <cstdint>
#include <random>
#include <vector>

#include "improve_path/arc_costs.h"
#include "improve_path/tour.h"
#include "precedences/precedences.h"

namespace graphopt {

// A first-in first-out queue of nodes, each at most once.
class RingQueue {
 public:
  explicit RingQueue(int32_t n)
      : slots_(static_cast<std::size_t>(n)),
        queued_(static_cast<std::size_t>(n), 0) {}
  bool empty() const { return size_ == 0; }
  void Push(int32_t x);
  int32_t Pop();
  void Clear() {
    while (!empty()) Pop();
  }

 private:
  std::vector<int32_t> slots_;
  std::vector<char> queued_;  // per node: whether it is in the queue
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

// Everything one call's search works on.
struct Search {
  const ArcCosts& arcs;
  const CandidateLists& nearSuccessors;
  const CandidateLists& nearPredecessors;
  const Precedences& precedences;
  Tour& tour;
  RingQueue queue;
  Journal journal{};
  int64_t moves = 0;     // exchanges applied by the descent
  bool chains = false;   // whether the descent tries chains of exchanges
                         // (chains.h): without precedences only
};

// Applies `exchange`, whose new links cost `added`, when it makes the tour's
// score better, and queues the ends of its links; returns whether it did.
bool TryExchange(Search& search, const Exchange& exchange, Cost linkGain,
                 const AddedLinks& added);

// Descends from the queued nodes until none finds an improving exchange.
void DescendFromQueue(Search& search);

// Descends from every node, round after round, until a round applies no
// exchange: a local optimum of the exchanges the lists reach.
void Descend(Search& search);

// The limits of the iterated local search.
struct SearchLimits {
  int64_t kicks = 0;       // the most kicks tried once the tour is valid
  int64_t stagnation = 0;  // kicks in a row without a better tour after
                           // which the search ends
};

// What the iterated local search did.
struct SearchCounts {
  int64_t kicks = 0;     // kicks applied
  int64_t accepted = 0;  // of those, kept
};

// The iterated local search from a local optimum: kick, descend from the
// kick's ends, and keep the result unless its score is worse; while the
// tour is not valid, any result that is no further from valid is kept.
// Kicks that are tried on a valid tour count against `limits.kicks`; every
// run of `limits.stagnation` kicks without a better score ends the search,
// valid tour or not. The tour is then the best one the search reached: the
// cheapest valid one, or without one the first with the fewest missing
// links and broken precedences.
SearchCounts IteratedLocalSearch(Search& search, const SearchLimits& limits,
                                 std::mt19937& random);

}  // namespace graphopt

#endif  // GRAPHOPT_IMPROVE_PATH_LOCAL_SEARCH_H
