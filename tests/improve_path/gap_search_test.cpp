// SPDX-License-Identifier: MIT
// The gap search of the path improvement, white-box: a segment move's test
// of the precedences against the exact count of what it breaks, the order
// and the gaps it leaves against recomputing them, and the search's result
// on planted sparse graphs with precedences.
#include "improve_path/gap_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "improve_path/arc_costs.h"
#include "improve_path/tour.h"
#include "precedences/precedences.h"
#include "planted_orders.h"

namespace graphopt {
namespace {

Precedences PrecedencesOf(int32_t n, const std::vector<int32_t>& pairs) {
  return *BuildPrecedences(n, static_cast<int64_t>(pairs.size() / 2),
                           pairs.data());
}

// The tour's nodes along the path: its first node .. node n - 1.
std::vector<int32_t> PathOf(const Tour& tour) {
  std::vector<int32_t> path;
  for (int32_t x = tour.Successor(tour.n - 1);; x = tour.Successor(x)) {
    path.push_back(x);
    if (x == tour.n - 1) return path;
  }
}

std::vector<int32_t> PositionsOf(const std::vector<int32_t>& path) {
  std::vector<int32_t> position(path.size());
  for (std::size_t p = 0; p < path.size(); ++p) {
    position[path[p]] = static_cast<int32_t>(p);
  }
  return position;
}

int64_t GapsOf(const ArcCosts& arcs, const std::vector<int32_t>& path) {
  int64_t gaps = 0;
  for (std::size_t p = 0; p < path.size(); ++p) {
    if (arcs.Find(path[p], path[(p + 1) % path.size()]) == NO_EDGE) ++gaps;
  }
  return gaps;
}

// `path` with first .. last taken out and put back after `after` (at the
// front when that is node n - 1).
std::vector<int32_t> Moved(const std::vector<int32_t>& path,
                           const SegmentMove& move) {
  const std::vector<int32_t> position = PositionsOf(path);
  const auto from = path.begin() + position[move.first];
  const auto to = path.begin() + position[move.last] + 1;
  std::vector<int32_t> segment(from, to);
  std::vector<int32_t> rest(path.begin(), from);
  rest.insert(rest.end(), to, path.end());
  const int32_t n = static_cast<int32_t>(path.size());
  const auto at =
      move.after == n - 1
          ? rest.begin()
          : std::find(rest.begin(), rest.end(), move.after) + 1;
  rest.insert(at, segment.begin(), segment.end());
  return rest;
}

// Random moves on tours that keep every precedence: the move keeps them
// exactly when the exchange it makes breaks none, and applied it leaves the
// order and the gaps computed from scratch. Both blockings of the tour.
TEST(GapSearchMoves, KeepPrecedencesAndCountGapsAsRecomputed) {
  for (const Tour::Blocking blocking :
       {Tour::Blocking::kOne, Tour::Blocking::kRoot}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      const int32_t n = 40 + 13 * static_cast<int32_t>(seed);
      const Planted planted = MakePlanted(n, 2, n, seed);
      const Precedences precedences = PrecedencesOf(n, planted.pairs);
      const ArcCosts arcs = MakeArcCosts(planted.graph);
      std::mt19937 random(seed);
      std::vector<int32_t> shuffled(static_cast<std::size_t>(n - 1));
      std::iota(shuffled.begin(), shuffled.end(), 0);
      std::shuffle(shuffled.begin(), shuffled.end(), random);
      shuffled.push_back(n - 1);
      Tour tour;
      tour.blocking = blocking;
      SetTour(tour, arcs, precedences,
              OrderKeepingPrecedences(precedences, shuffled));
      ASSERT_EQ(tour.brokenPrecedences, 0);
      std::uniform_int_distribution<int32_t> node(0, n - 2);
      std::uniform_int_distribution<int32_t> length(1, 8);
      int32_t legal = 0;
      Journal journal;
      for (int32_t trial = 0; trial < 400; ++trial) {
        const std::vector<int32_t> path = PathOf(tour);
        const std::vector<int32_t> position = PositionsOf(path);
        const int32_t first = node(random);
        const int32_t last = path[std::min(position[first] + length(random) - 1,
                                           n - 2)];
        int32_t after = std::uniform_int_distribution<int32_t>(0, n - 1)(random);
        const bool inside =
            after != n - 1 && position[after] >= position[first] - 1 &&
            position[after] <= position[last];
        if (inside || (after == n - 1 && position[first] == 0)) continue;
        const SegmentMove move{first, last, after};
        const Exchange exchange = ExchangeOf(tour, move);
        const bool keeps = MoveKeepsPrecedences(tour, precedences, move);
        EXPECT_EQ(keeps, PrecedenceChange(tour, precedences, exchange, n) == 0);
        const std::vector<int32_t> expected = Moved(path, move);
        EXPECT_EQ(keeps, KeepsPrecedences(precedences, PositionsOf(expected)));
        if (!keeps) continue;
        ++legal;
        ApplyExchange(tour, arcs, exchange, 0, journal);
        ASSERT_EQ(PathOf(tour), expected);
        EXPECT_EQ(tour.missingLinks, GapsOf(arcs, expected));
        EXPECT_EQ(tour.brokenPrecedences, 0);
      }
      EXPECT_GT(legal, 20);
    }
  }
}

// On small planted graphs the search finds a path of edges that keeps every
// precedence; on a graph where some precedence no path of edges can keep,
// it ends without one, with the tour keeping them all and no more gaps.
TEST(GapSearch, FindsPlantedPathsAndEndsWithinItsBudget) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    const int32_t n = 30 + 10 * static_cast<int32_t>(seed);
    const Planted planted = MakePlanted(n, 2, n / 2, 100 + seed);
    const Precedences precedences = PrecedencesOf(n, planted.pairs);
    const ArcCosts arcs = MakeArcCosts(planted.graph);
    Tour tour;
    tour.blocking = Tour::Blocking::kRoot;
    SetTour(tour, arcs, precedences,
            GreedyOrderKeepingPrecedences(precedences, arcs.graph));
    ASSERT_TRUE(CloseGaps(tour, arcs, precedences, 1 << 22)) << seed;
    const std::vector<int32_t> path = PathOf(tour);
    EXPECT_EQ(GapsOf(arcs, path), 0);
    EXPECT_TRUE(KeepsPrecedences(precedences, PositionsOf(path)));
  }
  // a cycle 0 -> 1 -> ... -> n - 1 -> 0 and a few more edges, with the
  // pair (1, 0): the one path of edges ending at n - 1 starts at 0
  const int32_t n = 30;
  std::vector<Edge> edges;
  for (int32_t x = 0; x < n; ++x) edges.push_back(Edge{x, (x + 1) % n, 1});
  for (int32_t x = 0; x + 3 < n; x += 3) edges.push_back(Edge{x + 3, x, 1});
  const std::vector<int32_t> pairs = {1, 0};
  const Precedences precedences = PrecedencesOf(n, pairs);
  const ArcCosts arcs = MakeArcCosts(*BuildCostGraph(n, edges, SelfEdges::kIgnore));
  Tour tour;
  SetTour(tour, arcs, precedences,
          GreedyOrderKeepingPrecedences(precedences, arcs.graph));
  const int64_t before = tour.missingLinks;
  ASSERT_GT(before, 0);
  EXPECT_FALSE(CloseGaps(tour, arcs, precedences, 1 << 16));
  EXPECT_LE(tour.missingLinks, before);
  EXPECT_GT(tour.missingLinks, 0);
  EXPECT_EQ(tour.missingLinks, GapsOf(arcs, PathOf(tour)));
  EXPECT_TRUE(KeepsPrecedences(precedences, PositionsOf(PathOf(tour))));
}

}  // namespace
}  // namespace graphopt
