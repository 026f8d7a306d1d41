// SPDX-License-Identifier: MIT
// The check every layer makes of a matching or path result that an export
// returned with 1: a permutation of 0 .. n-1 whose every link i -> result[i]
// is an edge of the graph. Which records are edges of the graph is the
// library's own rule (BuildCostGraph), not a copy of it, so a program using
// this links graphopt_internal.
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

namespace graphopt_test {

// "" when result[0 .. n-1] is a permutation of 0 .. n-1 over edges of the
// cost graph of `edges`; otherwise what is wrong with it.
inline std::string PermutationFault(int32_t n, const std::vector<Edge>& edges,
                                    graphopt::SelfEdges selfEdges,
                                    const std::vector<int32_t>& result) {
  if (n <= 0) return "a result for n = " + std::to_string(n);
  if (result.size() < static_cast<std::size_t>(n)) return "a short result";
  const std::optional<graphopt::CostGraph> graph =
      graphopt::BuildCostGraph(n, edges, selfEdges);
  if (!graph) return "a result although some node has no edge in or out";
  std::vector<char> used(static_cast<std::size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = result[i];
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
  return "";
}

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_RESULT_CHECK_H
