// SPDX-License-Identifier: MIT
// What the plain transcriptions of the two solvers share: the cost graph
// built step by step as described, int32 arithmetic that reports leaving the
// range, and one way to report a broken invariant.
//
// A transcription throws std::overflow_error when a value would leave the
// int32 range (the input is then outside what the 32-bit algorithm handles,
// and the test compares nothing) and std::logic_error, with the text of the
// check, when one of its invariant checks fails (the test reports it as a
// failure with the input).
#ifndef GRAPHOPT_TESTS_TRANSCRIPTION_H
#define GRAPHOPT_TESTS_TRANSCRIPTION_H

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "graphopt.h"

namespace graphopt_test {

inline void Require(bool condition, const char* check) {
  if (!condition) throw std::logic_error(check);
}

inline int32_t Add(int32_t a, int32_t b) {
  int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) throw std::overflow_error("int32");
  return sum;
}

inline int32_t Sub(int32_t a, int32_t b) {
  int32_t difference;
  if (__builtin_sub_overflow(a, b, &difference)) {
    throw std::overflow_error("int32");
  }
  return difference;
}

// The cost graph of n nodes: counting pass, degree test, room for every
// list, filling pass, then each list sorted by (right node, cost) and
// compacted to its first entry per right node. Nothing when some node has no
// entering edge on either side.
inline std::optional<graphopt::CostGraph> TranscribedCostGraph(
    int32_t n, const std::vector<Edge>& edges, graphopt::SelfEdges selfEdges) {
  using graphopt::Entry;
  const auto enters = [n, selfEdges](const Edge& e) {
    return e.leftNode >= 0 && e.leftNode < n && e.rightNode >= 0 &&
           e.rightNode < n &&
           (selfEdges == graphopt::SelfEdges::kKeep ||
            e.leftNode != e.rightNode);
  };
  graphopt::CostGraph lists(n);
  std::vector<int32_t> leftDegree(n, 0);
  std::vector<int32_t> rightDegree(n, 0);
  for (const Edge& e : edges) {
    if (enters(e)) {
      leftDegree[e.leftNode] += 1;
      rightDegree[e.rightNode] += 1;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    if (leftDegree[i] == 0 || rightDegree[i] == 0) return std::nullopt;
  }
  for (int32_t i = 0; i < n; ++i) lists[i].reserve(leftDegree[i]);
  for (const Edge& e : edges) {
    if (enters(e)) lists[e.leftNode].push_back(Entry{e.rightNode, e.cost});
  }
  for (std::vector<Entry>& list : lists) {
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
      return a.rightNode != b.rightNode ? a.rightNode < b.rightNode
                                        : a.cost < b.cost;
    });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (kept == 0 || list[k].rightNode != list[kept - 1].rightNode) {
        list[kept++] = list[k];
      }
    }
    list.resize(kept);
  }
  return lists;
}

}  // namespace graphopt_test

#endif  // GRAPHOPT_TESTS_TRANSCRIPTION_H
