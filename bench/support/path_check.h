// SPDX-License-Identifier: MIT
// The check the path benchmarks make of a result: the cost of its links and
// whether it is one path of edges that keeps every precedence.
#ifndef GRAPHOPT_BENCH_SUPPORT_PATH_CHECK_H
#define GRAPHOPT_BENCH_SUPPORT_PATH_CHECK_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphopt.h"

namespace graphopt_bench {

// The cost of the n links of `successors` over the cheapest edge of each
// pair (links that are no edge left out), and whether they form one path
// ending at node n - 1 whose links are all edges and which keeps every
// (before, after) pair of `precedences`.
inline bool CheckPath(int32_t n, const std::vector<Edge>& edges,
                      const std::vector<int32_t>& precedences,
                      const std::vector<int32_t>& successors, int64_t& cost) {
  cost = 0;
  if (successors.size() != static_cast<std::size_t>(n)) return false;
  for (const int32_t s : successors) {
    if (s < 0 || s >= n) return false;
  }
  std::vector<int64_t> link(static_cast<std::size_t>(n), INT64_MAX);
  for (const Edge& e : edges) {
    if (e.leftNode != e.rightNode && successors[e.leftNode] == e.rightNode) {
      link[e.leftNode] = std::min<int64_t>(link[e.leftNode], e.cost);
    }
  }
  bool valid = true;
  for (const int64_t c : link) {
    if (c == INT64_MAX) {
      valid = false;
    } else {
      cost += c;
    }
  }
  std::vector<int32_t> position(static_cast<std::size_t>(n), -1);
  int32_t x = n - 1;
  for (int32_t p = 0; p < n; ++p) {
    x = successors[x];
    if (position[x] != -1) return false;
    position[x] = p;
  }
  for (std::size_t k = 0; k + 1 < precedences.size(); k += 2) {
    if (position[precedences[k]] >= position[precedences[k + 1]]) {
      valid = false;
    }
  }
  return valid;
}

}  // namespace graphopt_bench

#endif  // GRAPHOPT_BENCH_SUPPORT_PATH_CHECK_H
