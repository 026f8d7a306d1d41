// SPDX-License-Identifier: MIT
#include "cost_graph/cost_graph.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace graphopt {
namespace {

// The entering edges bucketed by right node, in the caller's order within a
// bucket: the bucket of right node j holds (left node, cost) pairs and runs
// from bucketStart[j] to bucketStart[j + 1].
struct RightBuckets {
  struct Item {
    int32_t leftNode;
    int32_t cost;
  };
  std::vector<std::size_t> bucketStart;
  std::vector<Item> items;
};

RightBuckets BucketByRightNode(int32_t n, std::span<const Edge> edges,
                               SelfEdges selfEdges,
                               const std::vector<int32_t>& rightDegree) {
  const std::size_t size = static_cast<std::size_t>(n);
  RightBuckets buckets;
  buckets.bucketStart.resize(size + 1);
  std::size_t total = 0;
  for (std::size_t j = 0; j < size; ++j) {
    buckets.bucketStart[j] = total;
    total += static_cast<std::size_t>(rightDegree[j]);
  }
  buckets.bucketStart[size] = total;
  buckets.items.resize(total);
  // the next free slot of every bucket; bucketStart is rebuilt from them
  std::vector<std::size_t> next(buckets.bucketStart.begin(),
                                buckets.bucketStart.end() - 1);
  for (const Edge& edge : edges) {
    if (!EntersCostGraph(edge, n, selfEdges)) continue;
    buckets.items[next[edge.rightNode]++] =
        RightBuckets::Item{edge.leftNode, edge.cost};
  }
  return buckets;
}

}  // namespace

std::optional<CostGraph> BuildCostGraph(int32_t n, std::span<const Edge> edges,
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

  const std::size_t size = static_cast<std::size_t>(n);
  CostGraph graph(size);

  // Counting pass. It also finds out whether every left node's entering
  // edges come in strictly ascending right node order: its list is then the
  // edges themselves, in the caller's order.
  std::vector<int32_t> leftDegree(size, 0);
  std::vector<int32_t> rightDegree(size, 0);
  bool listsComeSorted = true;
  {
    std::vector<int32_t> lastRightNode(size, UNMATCHED);
    for (const Edge& edge : edges) {
      if (!EntersCostGraph(edge, n, selfEdges)) continue;
      ++leftDegree[edge.leftNode];
      ++rightDegree[edge.rightNode];
      int32_t& last = lastRightNode[edge.leftNode];
      if (edge.rightNode <= last) listsComeSorted = false;
      last = edge.rightNode;
    }
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (leftDegree[i] == 0 || rightDegree[i] == 0) return std::nullopt;
  }
  for (std::size_t i = 0; i < size; ++i) graph[i].reserve(leftDegree[i]);
  std::vector<int32_t>().swap(leftDegree);

  if (listsComeSorted) {
    for (const Edge& edge : edges) {
      if (!EntersCostGraph(edge, n, selfEdges)) continue;
      graph[edge.leftNode].push_back(Entry{edge.rightNode, edge.cost});
    }
    return graph;
  }

  // Otherwise the edges are bucketed by right node first; walking the
  // buckets in right node order then appends to every list in ascending
  // right node order, and the edges that repeat a pair arrive one after the
  // other, where the least cost is kept. This gives every list sorted by
  // (right node, cost) and cut to its first entry per right node, in time
  // linear in the edges and nodes.
  const RightBuckets buckets =
      BucketByRightNode(n, edges, selfEdges, rightDegree);
  std::vector<int32_t>().swap(rightDegree);
  for (std::size_t j = 0; j < size; ++j) {
    const int32_t rightNode = static_cast<int32_t>(j);
    for (std::size_t p = buckets.bucketStart[j]; p < buckets.bucketStart[j + 1];
         ++p) {
      const RightBuckets::Item item = buckets.items[p];
      std::vector<Entry>& list = graph[item.leftNode];
      if (!list.empty() && list.back().rightNode == rightNode) {
        list.back().cost = std::min(list.back().cost, item.cost);
      } else {
        list.push_back(Entry{rightNode, item.cost});
      }
    }
  }
  return graph;
}

}  // namespace graphopt
