// SPDX-License-Identifier: MIT
// The check every layer makes of a matching or path result that an export
// returned with 1: a permutation of 0 .. n-1 whose every link i -> result[i]
// is an edge of the graph, and for the path improvement one path that keeps
// every precedence. The predicates of src/invariants.h decide; these only
// say what is wrong. Which records are edges of the graph is the library's
// own rule, not a copy of it, so a program using PermutationFault links
// graphopt_internal (BuildCostGraph).
#ifndef GRAPHOPT_TESTS_RESULT_CHECK_H
#define GRAPHOPT_TESTS_RESULT_CHECK_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "graphopt.h"
#include "invariants.h"

namespace graphopt_test {

// "" when result[0 .. n-1] is a permutation of 0 .. n-1 over edges of the
// cost graph of `edges` (IsPerfectMatchingOverEdges decides); otherwise what
// is wrong with it.
inline std::string PermutationFault(int32_t n, const std::vector<Edge>& edges,
                                    graphopt::SelfEdges selfEdges,
                                    const std::vector<int32_t>& result) {
  if (n <= 0) return "a result for n = " + std::to_string(n);
  if (result.size() < static_cast<std::size_t>(n)) return "a short result";
  const std::vector<int32_t> first(result.begin(), result.begin() + n);
  if (graphopt::IsPerfectMatchingOverEdges(n, edges, selfEdges, first)) {
    return "";
  }
  // what is wrong, for the message
  const std::optional<graphopt::CostGraph> graph =
      graphopt::BuildCostGraph(n, edges, selfEdges);
  if (!graph) return "a result although some node has no edge in or out";
  std::vector<char> used(static_cast<std::size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = first[i];
    if (j < 0 || j >= n) {
      return "result[" + std::to_string(i) + "] = " + std::to_string(j) +
             " is no node";
    }
    if (used[j] != 0) return "node " + std::to_string(j) + " appears twice";
    used[j] = 1;
    const std::vector<graphopt::Entry>& list = (*graph)[i];
    if (std::none_of(list.begin(), list.end(),
                     [j](const graphopt::Entry& entry) {
                       return entry.rightNode == j;
                     })) {
      return "the link " + std::to_string(i) + " -> " + std::to_string(j) +
             " is no edge of the graph";
    }
  }
  return "no permutation over edges of the graph";
}

// The nodes of the successor list `successors` in path order, read from the
// successor of node n - 1 (the list must hold one cycle through all nodes).
inline std::vector<int32_t> PathOrderOf(const std::vector<int32_t>& successors) {
  const std::size_t n = successors.size();
  std::vector<int32_t> order;
  order.reserve(n);
  int32_t x = static_cast<int32_t>(n) - 1;
  for (std::size_t p = 0; p < n; ++p) {
    x = successors[x];
    order.push_back(x);
  }
  return order;
}

// "" when `successors` holds one path through all n nodes ending at node
// n - 1 over edges of `edges` that keeps every pair (before, after) of
// `precedencePairs` (IsPathOverEdges and KeepsEveryPrecedence decide);
// otherwise what is wrong with it. Needs only the header-only rules, not
// graphopt_internal.
inline std::string ImprovedPathFault(
    int32_t n, const std::vector<Edge>& edges,
    const std::vector<int32_t>& precedencePairs,
    const std::vector<int32_t>& successors) {
  if (!graphopt::IsPathOverEdges(n, edges, successors)) {
    // what is wrong, for the message
    if (n < 2) return "a result for n = " + std::to_string(n);
    if (successors.size() != static_cast<std::size_t>(n)) {
      return "a result of " + std::to_string(successors.size()) + " entries";
    }
    std::vector<char> used(static_cast<std::size_t>(n), 0);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t j = successors[i];
      if (j < 0 || j >= n) {
        return "successor[" + std::to_string(i) + "] = " + std::to_string(j) +
               " is no node";
      }
      if (used[j] != 0) return "node " + std::to_string(j) + " follows twice";
      used[j] = 1;
    }
    if (!graphopt::IsPerfectMatchingOverEdges(n, edges,
                                              graphopt::SelfEdges::kIgnore,
                                              successors)) {
      return "some link is no edge of the graph";
    }
    return "the links form several cycles";
  }
  if (!graphopt::KeepsEveryPrecedence(PathOrderOf(successors),
                                      precedencePairs)) {
    return "a precedence is broken";
  }
  return "";
}

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_RESULT_CHECK_H
