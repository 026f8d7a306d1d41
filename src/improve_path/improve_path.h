// SPDX-License-Identifier: MIT
// Improvement of a Hamiltonian path ending at the highest-numbered node: the
// links that take part, a start from a least-cost successor assignment with
// its cycles merged, and an iterated local search of segment exchanges.
#ifndef GRAPHOPT_IMPROVE_PATH_H
#define GRAPHOPT_IMPROVE_PATH_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "graphopt.h"
#include "vocabulary.h"

namespace graphopt {

// How many kicks the iterated local search may try on a valid path for each
// unit of effort: one per node, and at least KICKS_PER_EFFORT_AT_LEAST, so
// that small problems, whose kicks cost little, get enough of them.
inline constexpr int64_t KICKS_PER_EFFORT_AT_LEAST = 256;

// The kicks of a call with `effort` on n nodes: effort * max(n, 256).
inline int64_t KickCount(int32_t effort, int32_t n) {
  return int64_t{effort} * std::max<int64_t>(n, KICKS_PER_EFFORT_AT_LEAST);
}

// The most of those kicks that are double bridges of splitting pairs (on
// sparse graphs without precedences, see BridgeKick), each followed by a
// descent with chains of exchanges: effort * n / BRIDGE_KICK_DIVISOR. They
// run after the deep chains (DeepChainBreadths), which leave them little to
// find: at the default effort, n = 10^4 to 10^5, none of 8 times as many
// made a tour cheaper.
inline constexpr int64_t BRIDGE_KICK_DIVISOR = 4096;
inline int64_t BridgeKickCount(int32_t effort, int32_t n) {
  return int64_t{effort} * n / BRIDGE_KICK_DIVISOR;
}

// With precedences, on sparse graphs above GAP_KICK_NODES nodes (where no
// other kick finds its links), the bridges that keep every precedence, each
// followed by a descent with chains that keep them too:
// effort * n / PRECEDENCE_BRIDGE_KICK_DIVISOR, at most n (each shifts long
// segments of the tour's array and is mostly taken back).
inline constexpr int64_t PRECEDENCE_BRIDGE_KICK_DIVISOR = 256;
inline int64_t PrecedenceBridgeKickCount(int32_t effort, int32_t n) {
  return std::min<int64_t>(
      int64_t{effort} * n / PRECEDENCE_BRIDGE_KICK_DIVISOR, n);
}

// The exchanges the deep chains (of the deep chains' breadth, reduced
// costs) in the descents after those bridges may weigh, all together:
// min(effort, KICK_CHAIN_EFFORT) * n * KICK_CHAIN_STEPS_PER_NODE, where the
// deep chains before the kicks spent their exchanges before they were done
// (elsewhere, and once these are spent, those descents try the short chains
// of FindKeepingChain). The valid tours there are often far from the bound,
// and a bridge moves the deep chains' search to links they did not reach;
// on a tour the deep chains left on their own, near the bound, the budget
// would buy nothing.
inline constexpr int64_t KICK_CHAIN_STEPS_PER_NODE = 20;
inline constexpr int32_t KICK_CHAIN_EFFORT = 50;
inline int64_t KickChainSteps(int32_t effort, int32_t n) {
  return int64_t{std::min(effort, KICK_CHAIN_EFFORT)} *
         KICK_CHAIN_STEPS_PER_NODE * std::max(n, 1);
}

// The breadth of the deep chains (DeepDescend in local_search.h) that run
// without precedences on sparse graphs and on complete ones of costs
// without a structure of near nodes (see ImprovePath), once the tour is
// valid, before the kicks, at effort 1 and above: at every effort each
// exchange of the first level has its chains tried, and further down more
// with more effort.
inline constexpr std::array<int32_t, 5> DEEP_CHAINS_LOW = {64, 16, 4, 2, 1};
inline constexpr std::array<int32_t, 5> DEEP_CHAINS_MIDDLE = {64, 32, 8, 4, 2};
inline constexpr std::array<int32_t, 5> DEEP_CHAINS_HIGH = {64, 64, 16, 8, 4};
inline constexpr int32_t DEEP_CHAINS_MIDDLE_EFFORT = 50;
inline constexpr int32_t DEEP_CHAINS_HIGH_EFFORT = 200;
// The exchanges the deep chains of a call may weigh, all breadths together:
// effort * n * DEEP_CHAIN_STEPS_PER_NODE (at most the largest int64). At the
// default effort, random graphs of degree 6 to 32 take 60 to 180 per node;
// a tour far from the bound (degree 4: 1.37 times it) has many costly links,
// and there the deep chains would take 2000 per node and more.
inline constexpr int64_t DEEP_CHAIN_STEPS_PER_NODE = 20;
// With precedences the deep chains also run on sparse graphs, once the tour
// keeps them all (see ImprovePathTraced for where), with twice the
// exchanges: there the valid tour often comes from the forcing or the gap
// search, which do not weigh costs, and is several times the bound
// (n = 10^4, 32 further arcs, 100 pairs: 7.4 times it, and 4.9, 3.8, 2.9
// and 1.9 after 1, 2, 4 and 16 times the exchanges, which take about 0.4,
// 1-1.5, 1.5-3.5 and 9 s more).
inline constexpr int64_t PRECEDENCE_DEEP_CHAIN_STEPS_PER_NODE =
    2 * DEEP_CHAIN_STEPS_PER_NODE;
inline int64_t DeepChainSteps(
    int32_t effort, int32_t n,
    int64_t perNode = DEEP_CHAIN_STEPS_PER_NODE) {
  const int64_t perEffort = perNode * std::max(n, 1);
  if (effort > std::numeric_limits<int64_t>::max() / perEffort) {
    return std::numeric_limits<int64_t>::max();
  }
  return int64_t{effort} * perEffort;
}

// The breadths of `effort` >= 1, narrowest first: each runs from where the
// one before ended.
inline std::vector<std::array<int32_t, 5>> DeepChainBreadths(int32_t effort) {
  std::vector<std::array<int32_t, 5>> breadths = {DEEP_CHAINS_LOW};
  if (effort >= DEEP_CHAINS_MIDDLE_EFFORT) {
    breadths.push_back(DEEP_CHAINS_MIDDLE);
  }
  if (effort >= DEEP_CHAINS_HIGH_EFFORT) breadths.push_back(DEEP_CHAINS_HIGH);
  return breadths;
}

// Kicks in a row without a better tour after which the search ends, at any
// effort: STAGNATION_KICKS_PER_NODE * max(n, 256).
inline constexpr int64_t STAGNATION_KICKS_PER_NODE = 20;
inline int64_t StagnationKicks(int32_t n) {
  return STAGNATION_KICKS_PER_NODE *
         std::max<int64_t>(n, KICKS_PER_EFFORT_AT_LEAST);
}

// Steps in a row without fewer missing links and broken precedences after
// which the walk over tours that are not yet valid ends:
// WALK_STAGNATION_PER_NODE * max(n, 256).
inline constexpr int64_t WALK_STAGNATION_PER_NODE = 2;
inline int64_t WalkStagnationSteps(int32_t n) {
  return WALK_STAGNATION_PER_NODE *
         std::max<int64_t>(n, KICKS_PER_EFFORT_AT_LEAST);
}

// Returns, for every node i, the node that directly follows it in a path
// through all n nodes that ends at node n - 1 (result[n - 1] is its first
// node), whose n links are all edges and which keeps every precedence; or
// the empty vector when no such path was found.
//
// An edge (i, j, c) lets j follow i directly at cost c; self-edges, endpoints
// outside 0 .. n-1 and links no order keeping the precedences can use take
// no part, of repeated pairs the cheapest counts. `precedencePairs` holds
// pairs (before, after). `start` is the caller's successor list: when it is
// a permutation of 0 .. n-1 it is the start, otherwise a least-cost
// successor assignment is; its cycles are merged into one. The search (see
// local_search.h) moves through tours with missing links and broken
// precedences, counted before cost, until it holds a valid path, and then
// makes it cheaper; when the start already was a valid path, the result
// costs no more. `effort` >= 0: 0 descends to a local optimum, every unit
// adds KickCount(1, n) kicks at most; StagnationKicks(n) kicks in a row
// without a better tour end the search at any effort. Effort 1 and above
// first run the deep chains of DeepChainBreadths(effort): on sparse graphs
// (with precedences: chains that keep them, where the path came from the
// forcing, the gap or the beam search or n > GAP_KICK_NODES), and without
// precedences on complete graphs of more than 1024 nodes (kept as a
// matrix) whose candidates no numbering brings near (see numbering.h).
// Elsewhere without precedences, a start whose cycles were merged gets them
// after the kicks instead when the kicks kept fewer tours than there are
// nodes (there they hardly moved the tour off the merges' links).
// Deterministic.
// Throws std::bad_alloc or std::length_error when memory runs out or a size
// is negative.
std::vector<int32_t> ImprovePath(int32_t n, std::span<const Edge> edges,
                                 const std::vector<int32_t>& precedencePairs,
                                 int32_t effort,
                                 const std::vector<int32_t>& start);

}  // namespace graphopt

#endif  // GRAPHOPT_IMPROVE_PATH_H
