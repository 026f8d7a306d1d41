// SPDX-License-Identifier: MIT
// The one place where the tool prices a result: the cost of the link from
// every node to the node the result puts after it (or matches it with) is
// that of the cheapest edge between the two, as every export counts it.
#ifndef GRAPHOPT_TOOLS_LINK_COSTS_H
#define GRAPHOPT_TOOLS_LINK_COSTS_H

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "graphopt.h"

namespace graphopt_cli {

// The cost of a node's link when no edge joins the two nodes (or the node
// has no partner, -1).
inline constexpr int64_t kNoLink = std::numeric_limits<int64_t>::min();

enum class LinkKind {
  // a path or a cycle: an edge from a node to itself is no link, as the
  // path exports ignore it
  kSuccession,
  // a matching: edge (i, i) joins left node i to right node i
  kPair,
};

// Per node x, the cost of the cheapest edge from x to partner[x] (the
// dearest when `dearest`, as when maximising), or kNoLink when there is
// none; partner[x] is -1 for a node without a partner.
std::vector<int64_t> LinkCosts(std::span<const Edge> edges,
                               std::span<const int32_t> partner, LinkKind kind,
                               bool dearest = false);

}  // namespace graphopt_cli

#endif  // GRAPHOPT_TOOLS_LINK_COSTS_H
