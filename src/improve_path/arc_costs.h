// SPDX-License-Identifier: MIT
// The arcs of one path improvement: the cost of every pair of nodes (with a
// penalty for a pair that is no edge) and, per node, the few successors and
// predecessors the search tries first.
#ifndef GRAPHOPT_IMPROVE_PATH_ARC_COSTS_H
#define GRAPHOPT_IMPROVE_PATH_ARC_COSTS_H

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "graphopt.h"
#include "vocabulary.h"

namespace graphopt {

// The cost of a pair of nodes without an edge, as Find reports it.
inline constexpr Cost NO_EDGE = std::numeric_limits<Cost>::max();

// What a link that is no edge costs in the search. A move changes at most
// three links, each an int32 cost or this penalty, and is weighed against at
// most a few broken precedences at the same price, so every sum the search
// forms stays within 2^40; and a move that removes a missing link (or mends
// a precedence) outweighs every change of cost alone.
inline constexpr Cost MISSING_LINK = Cost{1} << 36;

// The edges of the call, looked up by pair: a complete graph (every node to
// every other) as one matrix, any other as per-node lists.
struct ArcCosts {
  int32_t n = 0;
  CostGraph graph;          // per node: its (successor, cost) entries, sorted
                            // by successor, one per successor; empty for a
                            // complete graph
  std::vector<Cost> table;  // n * n costs, NO_EDGE for a missing pair; only
                            // for small dense graphs, empty otherwise
  // A complete graph's n * n costs, row by row (the diagonal unused): as
  // int32 values in `complete`, or, when they span less than 2^16, as
  // their excess over `completeLeast` in `completeNarrow`, in half the
  // memory (the search reads the matrix at random places, so it waits on
  // the memory in proportion to its size). The other one is empty, and
  // both are for any other graph.
  std::vector<int32_t> complete;
  std::vector<uint16_t> completeNarrow;
  int32_t completeLeast = 0;

  // whether the graph is complete, kept as a matrix
  bool IsComplete() const {
    return !complete.empty() || !completeNarrow.empty();
  }
  // a complete graph's cost of from -> to (distinct nodes)
  int32_t MatrixCost(int32_t from, int32_t to) const {
    const std::size_t cell =
        static_cast<std::size_t>(from) * static_cast<std::size_t>(n) +
        static_cast<std::size_t>(to);
    // the excess and the least cost add up to an int32 cost
    return completeNarrow.empty()
               ? complete[cell]
               : completeLeast + static_cast<int32_t>(completeNarrow[cell]);
  }
  // the cost of the edge from -> to, NO_EDGE when there is none: from the
  // matrix or the table, directly from a node's list when it holds every
  // other node, else by binary search in the list
  Cost Find(int32_t from, int32_t to) const;
  // visit(y, cost) for every edge x -> y, by increasing y
  template <typename Visit>
  void ForEachEdge(int32_t x, Visit&& visit) const {
    const std::size_t first =
        static_cast<std::size_t>(x) * static_cast<std::size_t>(n);
    if (!completeNarrow.empty()) {
      const uint16_t* row = completeNarrow.data() + first;
      for (int32_t y = 0; y < n; ++y) {
        if (y != x) visit(y, completeLeast + static_cast<int32_t>(row[y]));
      }
      return;
    }
    if (!complete.empty()) {
      const int32_t* row = complete.data() + first;
      for (int32_t y = 0; y < n; ++y) {
        if (y != x) visit(y, row[y]);
      }
      return;
    }
    for (const Entry& entry : graph[x]) visit(entry.rightNode, entry.cost);
  }
  // the edges out of x
  int64_t EdgeCount(int32_t x) const {
    return IsComplete() ? n - 1 : static_cast<int64_t>(graph[x].size());
  }
  // as Find, with MISSING_LINK for a missing pair; a complete graph's
  // matrix is read in place
  Cost LinkCost(int32_t from, int32_t to) const {
    if (IsComplete() && from != to) return MatrixCost(from, to);
    const Cost cost = Find(from, to);
    return cost == NO_EDGE ? MISSING_LINK : cost;
  }
  // asks the memory for the cost of from -> to ahead of its look-up: a
  // complete graph's matrix is far larger than the caches
  void Prefetch(int32_t from, int32_t to) const {
    const std::size_t cell =
        static_cast<std::size_t>(from) * static_cast<std::size_t>(n) +
        static_cast<std::size_t>(to);
    if (!completeNarrow.empty()) {
      __builtin_prefetch(completeNarrow.data() + cell);
    } else if (!complete.empty()) {
      __builtin_prefetch(complete.data() + cell);
    }
  }
};

// `graph` with the lookup table when it pays: n small and most pairs edges.
ArcCosts MakeArcCosts(CostGraph graph);

// The links of `edges` on n >= 2 nodes as a matrix when they join every
// node to every other (self-edges and ends outside 0 .. n-1 take no part, of
// repeated pairs the cheapest counts); none otherwise. Four bytes a pair
// (two when the costs of the links span less than 2^16) and a bit a pair
// while it is made: half of what lists take, or less.
std::optional<ArcCosts> CompleteArcCosts(int32_t n, std::span<const Edge> edges);

// Per node, the CANDIDATE_COUNT other ends of its edges in one direction
// that the search tries, in the order it tries them, as (node, cost)
// entries.
inline constexpr int32_t CANDIDATE_COUNT = 8;
struct CandidateLists {
  std::vector<Entry> entries;  // node * CANDIDATE_COUNT + k
  std::vector<int32_t> count;  // per node: how many of its slots are used

  const Entry* begin(int32_t x) const {
    return entries.data() + static_cast<std::size_t>(x) * CANDIDATE_COUNT;
  }
};

// The candidates of every node: its edges of least reduced cost
// c(x, y) - leftPotential[x] - rightPotential[y] under the potentials of a
// least-cost successor assignment (empty potentials: raw costs), ties by
// node. A link of the assignment has reduced cost 0 and every other edge at
// least 0, so the lists lead first to what an optimal cycle cover uses and
// then to what costs it least to change.
void BuildCandidateLists(const ArcCosts& arcs,
                         const std::vector<Cost>& leftPotential,
                         const std::vector<Cost>& rightPotential,
                         CandidateLists& successors,
                         CandidateLists& predecessors);

}  // namespace graphopt

#endif  // GRAPHOPT_IMPROVE_PATH_ARC_COSTS_H
