// SPDX-License-Identifier: MIT
#include "link_costs.h"

namespace graphopt_cli {

// Goes once over the edges and keeps, for each left node, the best cost among the parallel edges
// that lead to its partner.
std::vector<int64_t> LinkCosts(std::span<const Edge> edges,
                               std::span<const int32_t> partner, LinkKind kind,
                               bool dearest) {
  std::vector<int64_t> cost(partner.size(), kNoLink);
  for (const Edge& edge : edges) {
    if (kind == LinkKind::kSuccession && edge.leftNode == edge.rightNode) {
      continue;
    }
    if (edge.leftNode < 0 ||
        static_cast<std::size_t>(edge.leftNode) >= partner.size() ||
        partner[edge.leftNode] != edge.rightNode) {
      continue;
    }
    int64_t& link = cost[edge.leftNode];
    // kNoLink is below every 32-bit cost, so without its own test no edge could replace it when
    // the cheapest is sought.
    if (link == kNoLink || (dearest ? edge.cost > link : edge.cost < link)) {
      link = edge.cost;
    }
  }
  return cost;
}

}  // namespace graphopt_cli
