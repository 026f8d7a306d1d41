// SPDX-License-Identifier: MIT
// The beam search of the path improvement, white-box: on graphs small enough
// that the beam holds every partial path it finds exactly when some order
// exists (checked by trying every order), every order it returns is a path
// of edges ending at n - 1 that keeps every precedence, it finds planted
// orders, and it ends without one where none exists or its budget is spent.
#include "improve_path/beam_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "precedences/precedences.h"
#include "planted_orders.h"

namespace graphopt {
namespace {

Precedences PrecedencesOf(int32_t n, const std::vector<int32_t>& pairs) {
  return *BuildPrecedences(n, static_cast<int64_t>(pairs.size() / 2),
                           pairs.data());
}

bool HasEdge(const CostGraph& graph, int32_t x, int32_t y) {
  return std::any_of(graph[x].begin(), graph[x].end(),
                     [&](const Entry& entry) { return entry.rightNode == y; });
}

// Whether `order` holds every node once, ends at n - 1, has an edge for
// every link (n - 1's to the first node too) and keeps every pair.
bool IsValidOrder(const CostGraph& graph, const std::vector<int32_t>& pairs,
                  const std::vector<int32_t>& order) {
  const auto n = static_cast<int32_t>(graph.size());
  if (static_cast<int32_t>(order.size()) != n || order.back() != n - 1) {
    return false;
  }
  std::vector<int32_t> position(static_cast<std::size_t>(n), -1);
  for (int32_t p = 0; p < n; ++p) {
    if (order[p] < 0 || order[p] >= n || position[order[p]] >= 0) return false;
    position[order[p]] = p;
  }
  for (int32_t p = 0; p < n; ++p) {
    if (!HasEdge(graph, order[p], order[(p + 1) % n])) return false;
  }
  for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
    if (position[pairs[k]] > position[pairs[k + 1]]) return false;
  }
  return true;
}

// Whether any order is valid, by trying them all.
bool SomeOrderIsValid(const CostGraph& graph,
                      const std::vector<int32_t>& pairs) {
  const auto n = static_cast<int32_t>(graph.size());
  std::vector<int32_t> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  do {
    if (IsValidOrder(graph, pairs, order)) return true;
  } while (std::next_permutation(order.begin(), order.end() - 1));
  return false;
}

// Up to 8 nodes a level never holds more than 2^7 * 8 partial paths (node
// set and last node), so a beam of 4096 keeps them all: the search then
// finds an order exactly when one exists, and every pruning it makes must
// be sound.
TEST(BeamPathSearch, FindsAnOrderExactlyWhenOneExistsOnSmallGraphs) {
  std::mt19937 random(20261226);
  int32_t withOrder = 0;
  int32_t withoutOrder = 0;
  for (int32_t round = 0; round < 600; ++round) {
    const int32_t n = 3 + round % 6;
    std::uniform_int_distribution<int32_t> node(0, n - 1);
    std::vector<Edge> edges;
    const int32_t edgeCount = n + static_cast<int32_t>(random() % (2 * n));
    for (int32_t k = 0; k < edgeCount; ++k) {
      edges.push_back(Edge{node(random), node(random), 1});
    }
    // every node has a link in and out, or there is no graph
    for (int32_t x = 0; x < n; ++x) {
      edges.push_back(Edge{x, (x + 1 + node(random) % (n - 1)) % n, 1});
      edges.push_back(Edge{(x + 1 + node(random) % (n - 1)) % n, x, 1});
    }
    const CostGraph graph = *BuildCostGraph(n, edges, SelfEdges::kIgnore);
    std::vector<int32_t> pairs;
    const int32_t pairCount = static_cast<int32_t>(random() % 4);
    std::vector<int32_t> rank(static_cast<std::size_t>(n - 1));
    std::iota(rank.begin(), rank.end(), 0);
    std::shuffle(rank.begin(), rank.end(), random);
    for (int32_t k = 0; k < pairCount && n > 2; ++k) {
      int32_t a = static_cast<int32_t>(random() % (n - 1));
      int32_t b = static_cast<int32_t>(random() % (n - 1));
      if (a == b) continue;
      if (rank[a] > rank[b]) std::swap(a, b);  // acyclic by construction
      pairs.push_back(a);
      pairs.push_back(b);
    }
    const Precedences precedences = PrecedencesOf(n, pairs);
    const std::vector<int32_t> found =
        BeamPathSearch(precedences, graph, 4096, int64_t{1} << 30);
    const bool exists = SomeOrderIsValid(graph, pairs);
    ASSERT_EQ(!found.empty(), exists) << "round " << round;
    if (!found.empty()) {
      EXPECT_TRUE(IsValidOrder(graph, pairs, found)) << "round " << round;
    }
    (exists ? withOrder : withoutOrder) += 1;
  }
  // the table covers both outcomes
  EXPECT_GT(withOrder, 50);
  EXPECT_GT(withoutOrder, 50);
}

// On planted sparse graphs with precedences: found, each a valid order, and
// the same order on a second call.
TEST(BeamPathSearch, FindsPlantedOrders) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    const int32_t n = 50 + 25 * static_cast<int32_t>(seed);
    const Planted planted = MakePlanted(n, 2, n / 10, 300 + seed);
    const Precedences precedences = PrecedencesOf(n, planted.pairs);
    const std::vector<int32_t> found = BeamPathSearch(
        precedences, planted.graph, BEAM_WIDTH, BEAM_SEARCH_STEPS);
    ASSERT_FALSE(found.empty()) << seed;
    EXPECT_TRUE(IsValidOrder(planted.graph, planted.pairs, found)) << seed;
    EXPECT_EQ(found, BeamPathSearch(precedences, planted.graph, BEAM_WIDTH,
                                    BEAM_SEARCH_STEPS));
  }
}

// Where the precedences rule out the only path, and where the budget is
// spent before the last level, the search ends with no order.
TEST(BeamPathSearch, EmptyWithoutAnOrderOrBudget) {
  // a cycle 0 -> 1 -> ... -> n - 1 -> 0 and a few more edges, with the
  // pair (1, 0): the one path of edges ending at n - 1 starts at 0
  const int32_t n = 30;
  std::vector<Edge> edges;
  for (int32_t x = 0; x < n; ++x) edges.push_back(Edge{x, (x + 1) % n, 1});
  for (int32_t x = 0; x + 3 < n; x += 3) edges.push_back(Edge{x + 3, x, 1});
  const CostGraph cycle = *BuildCostGraph(n, edges, SelfEdges::kIgnore);
  const std::vector<int32_t> against = {1, 0};
  EXPECT_TRUE(BeamPathSearch(PrecedencesOf(n, against), cycle, BEAM_WIDTH,
                             BEAM_SEARCH_STEPS)
                  .empty());
  const std::vector<int32_t> along = {0, 1};
  const std::vector<int32_t> found = BeamPathSearch(
      PrecedencesOf(n, along), cycle, BEAM_WIDTH, BEAM_SEARCH_STEPS);
  EXPECT_TRUE(IsValidOrder(cycle, along, found));
  // a planted graph it solves, with too few steps
  const Planted planted = MakePlanted(200, 2, 20, 7);
  const Precedences precedences = PrecedencesOf(200, planted.pairs);
  ASSERT_FALSE(BeamPathSearch(precedences, planted.graph, BEAM_WIDTH,
                              BEAM_SEARCH_STEPS)
                   .empty());
  EXPECT_TRUE(
      BeamPathSearch(precedences, planted.graph, BEAM_WIDTH, 1000).empty());
}

}  // namespace
}  // namespace graphopt
