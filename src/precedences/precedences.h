// SPDX-License-Identifier: MIT
// Precedences among the nodes of a path: which node must come somewhere
// before which, the links no order keeping them can use, and the tests the
// path improvement runs against them.
#ifndef GRAPHOPT_PRECEDENCES_H
#define GRAPHOPT_PRECEDENCES_H

#include <cstdint>
#include <optional>
#include <vector>

#include "cost_graph/cost_graph.h"

namespace graphopt {

// The pairs (before, after) as two adjacency lists in compressed form. A
// repeated pair is kept as often as it was given; it only costs a repeated
// test. Without pairs every vector is empty (no offsets either), and the
// functions below test empty() before they read one.
struct Precedences {
  std::vector<int64_t> laterStart;    // n + 1 offsets into `later`
  std::vector<int32_t> later;         // laterStart[x] .. laterStart[x + 1]:
                                      // the nodes that must come after x
  std::vector<int64_t> earlierStart;  // n + 1 offsets into `earlier`
  std::vector<int32_t> earlier;       // the nodes that must come before x
  std::vector<int32_t> topological;   // every node once, each after all its
                                      // earlier nodes
  std::vector<int32_t> tails;  // the nodes with a later node, each once

  bool empty() const { return later.empty(); }
};

// Offsets from counts: turns count[0 .. size - 2] (count[size - 1] unused)
// into the offsets of the groups they count, in place: count[k] becomes the
// sum of the counts before k.
void OffsetsFromCounts(std::vector<int64_t>& count);

// Removes from `graph` (per node: its (successor, cost) entries) every link
// x -> y that no path ending at node n - 1 and keeping every precedence has:
// y must come before x; some node must come after x and before y; y has an
// earlier node and x is n - 1 (y would be first); x has a later node other
// than n - 1 and y is n - 1. Every other link lies on some such path, so
// the remaining graph is exactly the links those paths can use.
//
// The two relations are tested for 64 nodes of a topological order at a
// time, by passes over the precedences that carry a bit per node: time
// grows as (nodes in some pair / 64) * (those nodes + pairs) + links, and
// memory as n words. Nodes in no pair keep all their links.
void DropUnusableLinks(const Precedences& precedences, CostGraph& graph);

// The precedences of `n` nodes from `pairCount` pairs (before, after) in
// `pairs` (2 * pairCount values). No precedences when some pair names a node
// outside 0 .. n-1 or one node twice, when a pair puts node n - 1 before
// another node (it ends every path), or when the pairs form a cycle. Throws
// std::bad_alloc or std::length_error when memory runs out.
std::optional<Precedences> BuildPrecedences(int32_t n, int64_t pairCount,
                                            const int32_t* pairs);

// Whether the path `order` (position -> node) keeps every precedence;
// `position` is its inverse.
bool KeepsPrecedences(const Precedences& precedences,
                      const std::vector<int32_t>& position);

// Whether exchanging the adjacent blocks order[lo .. mid - 1] and
// order[mid .. hi] of a path that keeps every precedence gives a path that
// still keeps them. Only the nodes inside the two blocks change places
// relative to each other, so the exchange breaks a precedence exactly when
// one leads from a node of the first block to a node of the second: a node
// is marked as reached from the first block by its position in that range,
// and the shorter side's lists are scanned for a mark.
bool BlockExchangeKeepsPrecedences(const Precedences& precedences,
                                   const std::vector<int32_t>& order,
                                   const std::vector<int32_t>& position,
                                   int32_t lo, int32_t mid, int32_t hi);

// The nodes of `order` (a path ending at node n - 1) rearranged to keep every
// precedence while staying as close to `order` as a topological order can:
// each step takes, of the nodes whose earlier nodes are all placed, the one
// that comes first in `order`. Node n - 1 stays last.
std::vector<int32_t> OrderKeepingPrecedences(const Precedences& precedences,
                                             const std::vector<int32_t>& order);

// A path that keeps every precedence built greedily: from node n - 1 (whose
// link leads to the first node), each step goes to the node with the
// cheapest edge from the current node among those whose earlier nodes are all
// placed; when no edge leads to such a node, it takes the one of least index.
// `graph` holds, per node, its (successor, cost) entries. Node n - 1 comes
// last.
std::vector<int32_t> GreedyOrderKeepingPrecedences(
    const Precedences& precedences, const CostGraph& graph);

}  // namespace graphopt

#endif  // GRAPHOPT_PRECEDENCES_H
