// SPDX-License-Identifier: MIT
// The start of the path improvement: a least-cost successor assignment over
// the links that take part (the cycle cover every Hamiltonian cycle is one
// of, with the potentials that rank the candidates), and the merge of a
// successor list's cycles into one.
#ifndef GRAPHOPT_IMPROVE_PATH_START_H
#define GRAPHOPT_IMPROVE_PATH_START_H

#include <cstdint>
#include <span>
#include <vector>

#include "graphopt.h"
#include "improve_path/arc_costs.h"
#include "precedences/precedences.h"
#include "vocabulary.h"

namespace graphopt {

// A least-cost assignment of a successor to every node over the edges of
// `arcs`, with the potentials that prove it least.
struct SuccessorAssignment {
  std::vector<int32_t> successor;  // empty when there is none
  std::vector<Cost> leftPotential;
  std::vector<Cost> rightPotential;
};

// The assignment over `arcs`' edges (one per pair, no self-edge). Without
// one there is no Hamiltonian cycle either. Throws std::bad_alloc or
// std::length_error when memory runs out.
// `sameEdges`, when not empty, are edges that give exactly `arcs` (no
// self-edge among them, none dropped): the assignment then reads them in
// place instead of a copy of `arcs`' edges.
SuccessorAssignment LeastCostAssignment(const ArcCosts& arcs,
                                        std::span<const Edge> sameEdges);

// The successor list `successor`, a permutation of 0 .. n-1, as one cycle:
// its cycles are merged, the smallest one first, each into the cycle where
// the merge adds the fewest missing links and then costs least. Merging the
// links a -> a' and b -> b' of two cycles into a -> b' and b -> a' makes one
// cycle of the two. Returns the number of merges.
// `leftPotential` and `rightPotential`, when not empty, are potentials
// under which no edge has a negative reduced cost (an assignment's): they
// bound links from below, so that fewer are looked up; the merges are the
// same.
int64_t MergeCycles(const ArcCosts& arcs, std::vector<int32_t>& successor,
                    const std::vector<Cost>& leftPotential = {},
                    const std::vector<Cost>& rightPotential = {});

// MergeCycles where each cycle is first merged along the candidate lists:
// at each link a -> a' of the cycle, the merges whose new link a -> b' has
// b' among a's candidate successors or whose new link b -> a' has b among
// a''s candidate predecessors; of those the cheapest is taken (the first
// one met of equal cost, the cycle's links in order from its first node, a
// node's successors before its predecessors). Only a cycle all of whose
// candidates lie in itself is merged over every edge, as MergeCycles does.
// On a complete graph that reads a few cells per node instead of the rows
// of the cycle's nodes at every merge.
int64_t MergeCyclesAlongCandidates(const ArcCosts& arcs,
                                   std::vector<int32_t>& successor,
                                   const CandidateLists& nearSuccessors,
                                   const CandidateLists& nearPredecessors,
                                   const std::vector<Cost>& leftPotential,
                                   const std::vector<Cost>& rightPotential);

// A path that keeps every precedence, built along edges where it can: from
// node n - 1 (whose link leads to the first node), each step goes along an
// edge of the current node to a node whose earlier nodes are all placed,
// the one with the fewest edges left to enter it (a node that only the
// current node can still enter is taken while it can be), then the one of
// least reduced cost; when no edge leads to such a node, the step jumps (a
// missing link) to the one with the fewest edges left to enter it. Node
// n - 1 comes last. Ties by node.
std::vector<int32_t> FewestEntriesOrder(const ArcCosts& arcs,
                                        const Precedences& precedences,
                                        const SuccessorAssignment& assignment);

}  // namespace graphopt

#endif  // GRAPHOPT_IMPROVE_PATH_START_H
