// SPDX-License-Identifier: MIT
// The forcing search of the path improvement (GuidedPathSearch), white-box:
// on planted sparse graphs with precedences drawn along the planted path it
// must return an order, and every order it returns must be a path of edges
// that ends at node n - 1 and keeps every precedence; and the links that no
// forced link rules out (PossibleLinks).
#include "improve_path/forced_links.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "precedences/precedences.h"
#include "planted_orders.h"

namespace graphopt {
namespace {

// Whether `order` holds every node once, ends at n - 1, follows edges of
// `graph` (the closing link from n - 1 to the first node included) and keeps
// every pair.
::testing::AssertionResult IsValidOrder(const CostGraph& graph,
                                        const std::vector<int32_t>& pairs,
                                        const std::vector<int32_t>& order) {
  const int32_t n = static_cast<int32_t>(graph.size());
  if (order.size() != graph.size() || order.back() != n - 1) {
    return ::testing::AssertionFailure() << "not an order ending at n - 1";
  }
  std::vector<int32_t> position(static_cast<std::size_t>(n), -1);
  for (int32_t p = 0; p < n; ++p) {
    if (order[p] < 0 || order[p] >= n || position[order[p]] != -1) {
      return ::testing::AssertionFailure() << "node twice or out of range";
    }
    position[order[p]] = p;
  }
  for (int32_t p = 0; p < n; ++p) {
    const int32_t x = order[(p + n - 1) % n];
    const int32_t y = order[p];
    if (std::none_of(graph[x].begin(), graph[x].end(), [&](const Entry& entry) {
          return entry.rightNode == y;
        })) {
      return ::testing::AssertionFailure()
             << "link " << x << " -> " << y << " is no edge";
    }
  }
  for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
    if (position[pairs[k]] >= position[pairs[k + 1]]) {
      return ::testing::AssertionFailure()
             << "pair " << pairs[k] << " before " << pairs[k + 1] << " broken";
    }
  }
  return ::testing::AssertionSuccess();
}

struct PlantedCase {
  int32_t n;
  int32_t extra;
  int32_t pairs;
  uint32_t seed;
};

// Precedences across the whole order leave few ready heads at every step:
// the search must place the nodes that others wait for early. (Trying the
// head with the fewest predecessors left first, it found no order on four
// of these within the budget.)
TEST(GuidedPathSearch, FindsAnOrderOnPlantedGraphsWithPrecedences) {
  const PlantedCase cases[] = {
      {200, 2, 20, 1},    {200, 2, 200, 2},   {500, 4, 50, 3},
      {1000, 4, 100, 6},  {1000, 8, 100, 7},  {1000, 32, 1000, 8},
      {300, 8, 300, 9},   {300, 32, 300, 10}, {1000, 32, 1000, 11},
      {1000, 8, 100, 12}, {1000, 4, 100, 13}, {500, 32, 500, 14},
  };
  for (const PlantedCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << ", extra " << c.extra
                                      << ", pairs " << c.pairs);
    Planted planted = MakePlanted(c.n, c.extra, c.pairs, c.seed);
    const std::optional<Precedences> precedences =
        BuildPrecedences(c.n, static_cast<int64_t>(planted.pairs.size() / 2),
                         planted.pairs.data());
    ASSERT_TRUE(precedences.has_value());
    DropUnusableLinks(*precedences, planted.graph);
    int64_t links = 0;
    for (const std::vector<Entry>& list : planted.graph) {
      links += static_cast<int64_t>(list.size());
    }
    const std::vector<int32_t> order = GuidedPathSearch(
        *precedences, planted.graph,
        GUIDED_SEARCH_STEPS + GUIDED_SEARCH_STEPS_PER_EDGE * links);
    EXPECT_FALSE(order.empty());
    if (order.empty()) continue;
    EXPECT_TRUE(IsValidOrder(planted.graph, planted.pairs, order));
  }
}

// The only Hamiltonian cycle 0 -> 1 -> 2 -> 3 -> 0 puts 1 before 2: with 2
// before 1 there is no order, and the search says so.
TEST(GuidedPathSearch, NoOrderWhenThePrecedencesContradictTheOnlyPath) {
  const std::vector<Edge> edges = {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 0, 1}};
  const CostGraph graph = *BuildCostGraph(4, edges, SelfEdges::kIgnore);
  const std::vector<int32_t> kept = {0, 2};
  const std::vector<int32_t> broken = {2, 1};
  const std::optional<Precedences> keep = BuildPrecedences(4, 1, kept.data());
  const std::optional<Precedences> contradict =
      BuildPrecedences(4, 1, broken.data());
  ASSERT_TRUE(keep.has_value() && contradict.has_value());
  const std::vector<int32_t> order =
      GuidedPathSearch(*keep, graph, GUIDED_SEARCH_STEPS);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_TRUE(
      GuidedPathSearch(*contradict, graph, GUIDED_SEARCH_STEPS).empty());
}

// Forced links rule out the other edges at their ends and the edge that
// would close a short cycle; every edge of a Hamiltonian cycle stays.
TEST(PossibleLinks, KeepsHamiltonianCyclesAndDropsRuledOutEdges) {
  // 0 -> 1 -> 2 -> 3 -> 0, and 1 -> 3, 2 -> 1: node 2 is entered only from
  // 1, so 1 -> 3 goes; then 3 is entered only from 2, so 2 -> 1 goes
  const std::vector<Edge> edges = {{0, 1, 1}, {1, 2, 1}, {2, 3, 1},
                                   {3, 0, 1}, {1, 3, 1}, {2, 1, 1}};
  const std::optional<CostGraph> kept =
      PossibleLinks(*BuildCostGraph(4, edges, SelfEdges::kIgnore));
  ASSERT_TRUE(kept.has_value());
  const CostGraph expected = {{{1, 1}}, {{2, 1}}, {{3, 1}}, {{0, 1}}};
  EXPECT_EQ(*kept, expected);
  // 0 <-> 1 and 0 <-> 2: node 1 must come from 0 and go back to it
  const std::vector<Edge> short_cycle = {
      {0, 1, 1}, {1, 0, 1}, {0, 2, 1}, {2, 0, 1}};
  EXPECT_FALSE(
      PossibleLinks(*BuildCostGraph(3, short_cycle, SelfEdges::kIgnore))
          .has_value());
  // the planted cycle's links all stay
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    const int32_t n = 200;
    std::mt19937 random(seed);
    std::vector<int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<Edge> planted;
    for (int32_t p = 0; p < n; ++p) {
      planted.push_back(Edge{order[p], order[(p + 1) % n], 1});
    }
    std::uniform_int_distribution<int32_t> node(0, n - 1);
    for (int32_t k = 0; k < n; ++k) {
      planted.push_back(Edge{node(random), node(random), 2});
    }
    const CostGraph graph = *BuildCostGraph(n, planted, SelfEdges::kIgnore);
    const std::optional<CostGraph> left = PossibleLinks(graph);
    ASSERT_TRUE(left.has_value());
    int64_t before = 0;
    int64_t after = 0;
    for (int32_t x = 0; x < n; ++x) {
      before += static_cast<int64_t>(graph[x].size());
      after += static_cast<int64_t>((*left)[x].size());
    }
    EXPECT_LT(after, before);
    for (int32_t p = 0; p < n; ++p) {
      const std::vector<Entry>& list = (*left)[order[p]];
      EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const Entry& e) {
        return e.rightNode == order[(p + 1) % n];
      }));
    }
  }
}

}  // namespace
}  // namespace graphopt
