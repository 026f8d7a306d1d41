#include "cost_graph/cost_graph.h"

#include <algorithm>
#include <stdexcept>

namespace graphopt {
namespace {

bool EntryLess(const Entry& a, const Entry& b) {
  return a.rightNode != b.rightNode ? a.rightNode < b.rightNode
                                    : a.cost < b.cost;
}

}  // namespace

std::optional<CostGraph> BuildCostGraph(int32_t n,
                                        const std::vector<Edge>& edges,
                                        SelfEdges selfEdges) {
  if (n < 0) throw std::length_error("negative node count");

  // Every left node needs an entering edge of its own, so fewer entering
  // edges than nodes decide the outcome before anything of size n exists: a
  // huge n passed by mistake costs one pass over the edges, not its memory.
  int64_t enteringEdgeCount = 0;
  for (const Edge& edge : edges) {
    if (EntersCostGraph(edge, n, selfEdges)) ++enteringEdgeCount;
  }
  if (enteringEdgeCount < n) return std::nullopt;

  CostGraph graph(static_cast<std::size_t>(n));

  {
    // counting pass; the counters live only until the lists have their room
    std::vector<int32_t> leftDegree(static_cast<std::size_t>(n), 0);
    std::vector<int32_t> rightDegree(static_cast<std::size_t>(n), 0);
    for (const Edge& edge : edges) {
      if (!EntersCostGraph(edge, n, selfEdges)) continue;
      ++leftDegree[edge.leftNode];
      ++rightDegree[edge.rightNode];
    }
    for (int32_t i = 0; i < n; ++i) {
      if (leftDegree[i] == 0 || rightDegree[i] == 0) return std::nullopt;
    }
    for (int32_t i = 0; i < n; ++i) graph[i].reserve(leftDegree[i]);
  }

  // filling pass: never reallocates
  for (const Edge& edge : edges) {
    if (!EntersCostGraph(edge, n, selfEdges)) continue;
    graph[edge.leftNode].push_back(Entry{edge.rightNode, edge.cost});
  }

  // sort by (right node, cost) and keep the first, cheapest, entry of every
  // right node
  for (std::vector<Entry>& list : graph) {
    std::sort(list.begin(), list.end(), EntryLess);
    auto kept = std::unique(list.begin(), list.end(),
                            [](const Entry& a, const Entry& b) {
                              return a.rightNode == b.rightNode;
                            });
    list.erase(kept, list.end());
  }
  return graph;
}

}  // namespace graphopt
