// SPDX-License-Identifier: MIT
#include "hamiltonian_path_obstacle.h"

#include <algorithm>
#include <vector>

namespace graphopt_cli {

std::optional<std::string> HamiltonianPathObstacle(int32_t n,
                                                   std::span<const Edge> edges,
                                                   int64_t firstName) {
  if (n == 1) {
    return "n = 1: a path needs the link from the last node to itself, "
           "which is a self-edge";
  }
  if (n == 0) return std::nullopt;
  const auto name = [firstName](int64_t node) {
    return "node " + std::to_string(node + firstName);
  };
  // the nodes with a link out, and those with a link in, each sorted
  std::vector<int32_t> tails;
  std::vector<int32_t> heads;
  for (const Edge& edge : edges) {
    if (edge.leftNode == edge.rightNode) continue;
    tails.push_back(edge.leftNode);
    heads.push_back(edge.rightNode);
  }
  // the least node not in `nodes` once sorted and made distinct, or n
  const auto firstMissing = [n](std::vector<int32_t>& nodes) -> int64_t {
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      if (nodes[k] != static_cast<int64_t>(k)) return static_cast<int64_t>(k);
    }
    return std::min<int64_t>(n, static_cast<int64_t>(nodes.size()));
  };
  const int64_t noLinkOut = firstMissing(tails);
  if (noLinkOut == n - 1) return "the last node has no edge to any first node";
  if (noLinkOut < n) return name(noLinkOut) + " has no outgoing edge";
  const int64_t noLinkIn = firstMissing(heads);
  if (noLinkIn < n) return name(noLinkIn) + " has no incoming edge";
  return std::nullopt;
}

}  // namespace graphopt_cli
