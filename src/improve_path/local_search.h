// SPDX-License-Identifier: MIT
// The search of the path improvement: a descent by segment exchanges found
// along the candidate lists (on sparse graphs also by chains of them,
// chains.h), kicks that reorder three short segments (on large sparse
// graphs three segments cut by two splitting pairs), and the iterated
// local search that alternates them and stops on stagnation.
// It runs on any tour, valid or not: missing links and broken precedences
// count before cost (see Score), so the same search mends a tour and then
// makes it cheaper.
#ifndef GRAPHOPT_IMPROVE_PATH_LOCAL_SEARCH_H
#define GRAPHOPT_IMPROVE_PATH_LOCAL_SEARCH_H

#include <array>
#include <cstdint>
#include <random>
#include <utility>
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

// The most nodes for which the kicks that open a gap and move it until it
// closes are tried: the steps join nodes from anywhere in the tour, so
// each shifts a part of the array in proportion to n. Above it, on a
// sparse graph with precedences, hardly any kick finds its new links.
inline constexpr int32_t GAP_KICK_NODES = 2000;

// The most exchanges in a chain (chains.h).
inline constexpr int32_t CHAIN_DEPTH = 6;

// The exchanges of a chain's level whose own chains are tried further, per
// level, the most promising first (most gain so far); 0 ends the chains at
// that level.
using Breadth = std::array<int32_t, CHAIN_DEPTH - 1>;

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
  bool keepingChains = false;  // whether the descent tries chains that keep
                               // every precedence (FindKeepingChain), on a
                               // tour that keeps them all: after a bridge
                               // kick with precedences
  // whether FAILED_KICKS_STOP kicks in a row that find no place end the
  // iterated local search (sparse graphs: without precedences, or above
  // GAP_KICK_NODES nodes)
  bool stopWhenKicksFail = false;
  // The assignment's potentials (no edge has a negative reduced cost
  // c(x, y) - leftPotential[x] - rightPotential[y] under them), or none.
  // On a complete graph's matrix the descent does not look up a closing
  // link whose lower bound, the sum of its ends' potentials, leaves the
  // exchange no gain. A chain's gain so far may be of the reduced costs: a
  // closed chain gains the same either way (its removed and added links
  // have the same tails and heads), but while it is open the reduced costs,
  // 0 on the links of the assignment and at least 0 elsewhere, keep the
  // search to the links that cost more than those.
  const std::vector<Cost>* leftPotential = nullptr;
  const std::vector<Cost>* rightPotential = nullptr;
  bool overlapReads = false;  // whether the descent asks for the closing
                              // links of a node's exchanges at once: on a
                              // complete graph's matrix whose numbering
                              // leaves candidates far apart, where each
                              // read waits on the memory
  // The deep chains (DeepDescend): the breadth of their tree, and the
  // nodes whose chains are still to be tried.
  Breadth deepBreadth{};
  RingQueue deepQueue{0};
  // the exchanges the deep chains may still weigh (DeepDescend ends when
  // they are spent): the tours far from the bound have many costly links
  int64_t deepSteps = 0;
  // the exchanges the deep chains of the descents after bridge kicks with
  // precedences may still weigh (then those descents try FindKeepingChain)
  int64_t kickChainSteps = 0;
  // The splitting links of the tour, for the bridge kick (sparse graphs
  // above a few thousand nodes; with precedences, above GAP_KICK_NODES):
  // pairs (x, u), u a candidate of x, where pred(u) -> succ(x) is an edge
  // too, so that the two links x -> u and pred(u) -> succ(x) cut the tour
  // into two cycles. Kept up to date with the links kicks bring in; a pair
  // that no longer splits is dropped when met.
  bool bridges = false;
  bool splitsBuilt = false;
  int64_t bridgeKicks = 0;  // bridge kicks applied
  std::vector<std::pair<int32_t, int32_t>> splits{};
};

// A double bridge of two splitting pairs of `search.splits` (built from the
// whole tour at the first call): B, C, D after a node p become D, C, B, all
// four new links edges, the first pair random and the second a random one
// that fits; on a tour that keeps every precedence, among the bridges that
// keep them all. Applied (in the journal when that records) with the ends of
// its links queued, and `gain` set to the removed links' cost minus the added
// ones' (missing links at MISSING_LINK); false when no bridge fits.
bool BridgeKick(Search& search, std::mt19937& random, Cost& gain);

// Adds to `search.splits` the splitting pairs that use the link out of t.
void NoteSplits(Search& search, int32_t t);

// Applies `exchange`, whose new links cost `added`, when it makes the tour's
// score better, and queues the ends of its links; returns whether it did.
bool TryExchange(Search& search, const Exchange& exchange, Cost linkGain,
                 const AddedLinks& added);

// Descends from the queued nodes until none finds an improving exchange.
void DescendFromQueue(Search& search);

// Queues in `search.deepQueue` the nodes whose link out or in has a
// reduced cost above 0.
void QueueCostlyLinks(Search& search);

// The deep chains, on a valid tour with the search's potentials set: from
// a node whose link out (in) has a reduced cost above 0, the chain of most
// gain forward (backward) over the tree of `search.deepBreadth` (of reduced
// costs, see FindChainWith), applied when it gains and followed by a
// descent (DescendFromQueue), the ends of its links tried again; pass after
// pass over such links until one applies no chain, or until the chains
// have weighed `search.deepSteps` exchanges (what each weighs is taken
// from it). On a sparse graph the tour runs mostly over links of the
// assignment (reduced cost 0), so the few costly ones are where a wide and
// deep search pays. With precedences, on a tour that keeps them all, only
// chains that keep them all are applied (FindChainWith).
void DeepDescend(Search& search);

// Descends from every node, round after round, until a round applies no
// exchange: a local optimum of the exchanges the lists reach.
void Descend(Search& search);

// The limits of the iterated local search.
struct SearchLimits {
  int64_t kicks = 0;       // the most kicks tried once the tour is valid
  int64_t stagnation = 0;  // kicks in a row without a better tour after
                           // which the search ends
  int64_t bridges = 0;     // the most bridge kicks (when search.bridges)
};

// What the iterated local search did.
struct SearchCounts {
  int64_t kicks = 0;     // kicks applied
  int64_t accepted = 0;  // of those, kept
  int64_t bridges = 0;   // of the kicks, bridges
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
