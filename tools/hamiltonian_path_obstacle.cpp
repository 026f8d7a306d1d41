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

std::optional<std::string> PrecedenceObstacle(
    int32_t n, const std::vector<int32_t>& precedences, int64_t firstName) {
  const auto name = [firstName](int64_t node) {
    return "node " + std::to_string(node + firstName);
  };
  for (std::size_t k = 0; k + 1 < precedences.size(); k += 2) {
    if (precedences[k] == n - 1) {
      return "the last node ends the order, but must come before " +
             name(precedences[k + 1]);
    }
  }
  // the nodes the pairs name, as indices 0 .. size-1
  std::vector<int32_t> nodes(precedences);
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  const auto index = [&nodes](int32_t node) {
    return static_cast<std::size_t>(
        std::lower_bound(nodes.begin(), nodes.end(), node) - nodes.begin());
  };
  // per node, its later nodes (offsets from counts) and its earlier ones
  // not yet placed
  const std::size_t count = nodes.size();
  std::vector<std::size_t> laterStart(count + 1, 0);
  std::vector<std::size_t> waiting(count, 0);
  for (std::size_t k = 0; k + 1 < precedences.size(); k += 2) {
    ++laterStart[index(precedences[k]) + 1];
    ++waiting[index(precedences[k + 1])];
  }
  for (std::size_t x = 0; x < count; ++x) laterStart[x + 1] += laterStart[x];
  std::vector<std::size_t> later(precedences.size() / 2);
  std::vector<std::size_t> next(laterStart.begin(), laterStart.end() - 1);
  for (std::size_t k = 0; k + 1 < precedences.size(); k += 2) {
    later[next[index(precedences[k])]++] = index(precedences[k + 1]);
  }
  // a topological order; the nodes it cannot place lie on or behind a cycle
  std::vector<std::size_t> ready;
  for (std::size_t x = 0; x < count; ++x) {
    if (waiting[x] == 0) ready.push_back(x);
  }
  for (std::size_t k = 0; k < ready.size(); ++k) {
    for (std::size_t e = laterStart[ready[k]]; e < laterStart[ready[k] + 1];
         ++e) {
      if (--waiting[later[e]] == 0) ready.push_back(later[e]);
    }
  }
  if (ready.size() < count) return "the precedences form a cycle";
  return std::nullopt;
}

}  // namespace graphopt_cli
