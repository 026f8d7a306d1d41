// SPDX-License-Identifier: MIT
// Improvement of a Hamiltonian path ending at the highest-numbered node: cycle
// patching and precedence repair of a start, then local search with segment
// exchanges and iterated local search with segment-swap kicks.
#ifndef GRAPHOPT_IMPROVE_PATH_H
#define GRAPHOPT_IMPROVE_PATH_H

#include <cstdint>
#include <span>
#include <vector>

#include "graphopt.h"
#include "vocabulary.h"

namespace graphopt {

// How many kicks the iterated local search makes for each unit of effort:
// one per node, and at least KICKS_PER_EFFORT_AT_LEAST, so that small
// problems, whose kicks cost little, get enough of them.
inline constexpr int64_t KICKS_PER_EFFORT_AT_LEAST = 256;

// The kicks of a call with `effort` on n nodes: effort * max(n, 256).
inline int64_t KickCount(int32_t effort, int32_t n) {
  return int64_t{effort} * (n > KICKS_PER_EFFORT_AT_LEAST
                                ? int64_t{n}
                                : KICKS_PER_EFFORT_AT_LEAST);
}

// Returns, for every node i, the node that directly follows it in a path
// through all n nodes that ends at node n - 1 (result[n - 1] is its first
// node), whose n links are all edges and which keeps every precedence; or
// the empty vector when no such path was found.
//
// An edge (i, j, c) lets j follow i directly at cost c; self-edges and
// endpoints outside 0 .. n-1 are ignored, of repeated pairs the cheapest
// counts. `precedencePairs` holds pairs (before, after). `start` is the
// caller's successor list. When it is a permutation of 0 .. n-1 it is the
// start; otherwise the start is the Hamiltonian path solver's result on the
// same edges or, when that finds none, the cycles of a least-cost successor
// assignment over them (none: no path). Its cycles are patched into one; a
// path that breaks a precedence is replaced by the better of its nodes in a
// topological order and a greedy path that keeps them; links that are no
// edges are removed by the local search, and when some remain, a bounded
// depth-first search that forces links looks for a path of edges afresh.
// When `start` already was a valid path, the result costs no more.
// `effort` >= 0: 0 descends to a local optimum, every unit adds max(n, 256)
// kicks of the iterated local search. Deterministic. Throws std::bad_alloc or
// std::length_error when memory runs out or a size is negative.
std::vector<int32_t> ImprovePath(int32_t n, std::span<const Edge> edges,
                                 const std::vector<int32_t>& precedencePairs,
                                 int32_t effort,
                                 const std::vector<int32_t>& start);

}  // namespace graphopt

#endif  // GRAPHOPT_IMPROVE_PATH_H
