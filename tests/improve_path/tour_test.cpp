// SPDX-License-Identifier: MIT
// The parts of the path improvement, white-box: the tour's exchange against
// recomputing the tour from scratch (its links, cost, missing links and
// broken precedences, the gain and precedence change it announced), the
// journal's take-back, the merge of a successor list's cycles and the
// greedy order that keeps precedences.
#include "improve_path/tour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "improve_path/arc_costs.h"
#include "improve_path/improve_path_state.h"
#include "improve_path/local_search.h"
#include "improve_path/start.h"
#include "precedences/precedences.h"
#include "sequencing_instances.h"

namespace {

using graphopt::ArcCosts;
using graphopt::Cost;
using graphopt::CostGraph;
using graphopt::Entry;
using graphopt::Exchange;
using graphopt::Journal;
using graphopt::MISSING_LINK;
using graphopt::Precedences;
using graphopt::Tour;

using graphopt_test::Uniform;

// A random graph on n nodes where each pair is an edge with chance
// `density`, costs in -50 .. 1000.
ArcCosts RandomArcs(std::mt19937& random, int32_t n, double density) {
  CostGraph graph(static_cast<std::size_t>(n));
  std::bernoulli_distribution edge(density);
  for (int32_t x = 0; x < n; ++x) {
    for (int32_t y = 0; y < n; ++y) {
      if (x != y && edge(random)) {
        graph[x].push_back(Entry{y, Uniform(random, -50, 1000)});
      }
    }
  }
  return graphopt::MakeArcCosts(std::move(graph));
}

// Random pairs along a random order of the first n - 1 nodes (so acyclic),
// some of them into node n - 1.
Precedences RandomPrecedences(std::mt19937& random, int32_t n, int32_t count) {
  std::vector<int32_t> rank(static_cast<std::size_t>(n - 1));
  std::iota(rank.begin(), rank.end(), 0);
  std::shuffle(rank.begin(), rank.end(), random);
  std::vector<int32_t> pairs;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t a = Uniform(random, 0, n - 2);
    const int32_t b = Uniform(random, 0, n - 1);
    if (a == b) continue;
    if (b == n - 1 || rank[a] < rank[b]) {
      pairs.push_back(a);
      pairs.push_back(b);
    } else {
      pairs.push_back(b);
      pairs.push_back(a);
    }
  }
  std::optional<Precedences> precedences = graphopt::BuildPrecedences(
      n, static_cast<int64_t>(pairs.size() / 2), pairs.data());
  EXPECT_TRUE(precedences.has_value());
  return *precedences;
}

// The links and blocks of the tour agree: the successors form one cycle
// that the predecessors follow back, the blocks in rank order hold the
// cycle from position 0 on, each its nodes with consecutive labels from its
// base, and every position leads back to its node.
void ExpectConsistentBlocks(const Tour& tour) {
  const int32_t n = tour.n;
  int32_t x = tour.blockFirst[tour.blocks[0]];
  int32_t p = 0;
  for (std::size_t r = 0; r < tour.blocks.size(); ++r) {
    const int32_t block = tour.blocks[r];
    ASSERT_EQ(tour.blockRank[block], static_cast<int32_t>(r));
    ASSERT_EQ(tour.blockOffset[block], p);
    ASSERT_EQ(tour.blockFirst[block], x);
    ASSERT_GT(tour.blockSize[block], 0);
    for (int32_t k = 0; k < tour.blockSize[block]; ++k, ++p) {
      ASSERT_EQ(tour.place[x].block, block);
      ASSERT_EQ(tour.place[x].label, tour.blockBase[block] + k);
      ASSERT_LE(std::abs(tour.place[x].label), graphopt::LABEL_LIMIT);
      ASSERT_EQ(tour.blockShift[block],
                int64_t{tour.blockOffset[block]} - tour.blockBase[block]);
      ASSERT_EQ(tour.Position(x), p);
      ASSERT_EQ(tour.NodeAt(p), x);
      ASSERT_EQ(tour.Predecessor(tour.Successor(x)), x);
      if (k + 1 == tour.blockSize[block]) {
        ASSERT_EQ(tour.blockLast[block], x);
      }
      x = tour.Successor(x);
    }
  }
  ASSERT_EQ(p, n);
  ASSERT_EQ(x, tour.blockFirst[tour.blocks[0]]);
  ASSERT_EQ(tour.Order().size(), static_cast<std::size_t>(n));
}

// The tour recomputed from its successors alone: every field SetTour fills.
void ExpectConsistent(const Tour& tour, const ArcCosts& arcs,
                      const Precedences& precedences) {
  const int32_t n = tour.n;
  ExpectConsistentBlocks(tour);
  Tour fresh;
  std::vector<int32_t> order;
  for (int32_t x = n - 1, k = 0; k < n; ++k) {
    x = tour.Successor(x);
    order.push_back(x);
  }
  graphopt::SetTour(fresh, arcs, precedences, order);
  EXPECT_EQ(tour.cost, fresh.cost);
  EXPECT_EQ(tour.missingLinks, fresh.missingLinks);
  EXPECT_EQ(tour.brokenPrecedences, fresh.brokenPrecedences);
  for (int32_t x = 0; x < n; ++x) {
    EXPECT_EQ(tour.linkCost[x], arcs.LinkCost(x, tour.Successor(x)));
  }
}

// Three distinct nodes in cycle order after a random one.
Exchange RandomExchange(std::mt19937& random, const Tour& tour) {
  const int32_t n = tour.n;
  std::vector<int32_t> steps = {Uniform(random, 1, n - 2),
                                Uniform(random, 1, n - 2)};
  while (steps[1] == steps[0]) steps[1] = Uniform(random, 1, n - 2);
  std::sort(steps.begin(), steps.end());
  const int32_t a = tour.NodeAt(Uniform(random, 0, n - 1));
  const auto ahead = [&](int32_t k) {
    return tour.NodeAt((tour.Position(a) + k) % n);
  };
  return Exchange{a, ahead(steps[0]), ahead(steps[1])};
}

std::vector<int32_t> Successors(const Tour& tour) {
  return graphopt::SuccessorsOf(tour);
}

// Every exchange changes exactly the three links it names, by the gain and
// precedence change computed before it, and leaves a consistent tour. A
// third of the trials have a handful of pairs on longer tours, so that the
// change is counted over the pairs rather than over a segment's nodes.
TEST(TourExchange, AgreesWithRecomputingTheTour) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 300; ++trial) {
    const bool fewPairs = trial % 3 == 1;
    const int32_t n = Uniform(random, 4, fewPairs ? 80 : 30);
    const ArcCosts arcs = RandomArcs(random, n, trial % 2 == 0 ? 0.9 : 0.3);
    const Precedences precedences = RandomPrecedences(
        random, n,
        trial % 3 == 0 ? 0 : Uniform(random, 1, fewPairs ? 4 : 2 * n));
    std::vector<int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    Tour tour;
    graphopt::SetTour(tour, arcs, precedences, order);
    ExpectConsistent(tour, arcs, precedences);
    Journal journal;
    for (int move = 0; move < 20; ++move) {
      SCOPED_TRACE(::testing::Message()
                   << "trial " << trial << " move " << move);
      const Exchange exchange = RandomExchange(random, tour);
      const int32_t afterA = tour.Successor(exchange.a);
      const int32_t afterB = tour.Successor(exchange.b);
      const int32_t afterC = tour.Successor(exchange.c);
      const Cost gain = graphopt::LinkGain(tour, arcs, exchange);
      const int64_t change = graphopt::PrecedenceChange(
          tour, precedences, exchange, std::numeric_limits<int64_t>::max());
      const Cost before = tour.cost + MISSING_LINK * tour.missingLinks;
      const int64_t brokenBefore = tour.brokenPrecedences;
      graphopt::ApplyExchange(tour, arcs, exchange, change, journal);
      EXPECT_EQ(tour.Successor(exchange.a), afterB);
      EXPECT_EQ(tour.Successor(exchange.c), afterA);
      EXPECT_EQ(tour.Successor(exchange.b), afterC);
      EXPECT_EQ(before - (tour.cost + MISSING_LINK * tour.missingLinks), gain);
      ExpectConsistent(tour, arcs, precedences);
      EXPECT_EQ(tour.brokenPrecedences, brokenBefore + change);
    }
  }
}

// With blocks of every small capacity, long runs of exchanges and their
// take-back keep the blocks consistent and few, and the tour recomputed
// from its successors agrees after every move.
TEST(TourExchange, BlocksStayConsistentAndFewOverManyMoves) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t n = Uniform(random, 4, 300);
    const int32_t capacity = Uniform(random, 1, 12);
    SCOPED_TRACE(::testing::Message() << "n " << n << " capacity " << capacity);
    const ArcCosts arcs = RandomArcs(random, n, trial % 2 == 0 ? 1.0 : 0.2);
    const Precedences precedences =
        RandomPrecedences(random, n, trial % 3 == 0 ? 0 : n);
    std::vector<int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    Tour tour;
    tour.blocking = trial % 4 == 0 ? Tour::Blocking::kRoot
                                   : Tour::Blocking::kCapacity;
    tour.blockCapacity = capacity;
    graphopt::SetTour(tour, arcs, precedences, order);
    const std::vector<int32_t> successors = Successors(tour);
    const Cost cost = tour.cost;
    Journal journal;
    journal.recording = true;
    for (int move = 0; move < 200; ++move) {
      const Exchange exchange = RandomExchange(random, tour);
      const int64_t change = graphopt::PrecedenceChange(
          tour, precedences, exchange, std::numeric_limits<int64_t>::max());
      graphopt::ApplyExchange(tour, arcs, exchange, change, journal);
      ASSERT_NO_FATAL_FAILURE(ExpectConsistent(tour, arcs, precedences));
      ASSERT_LE(static_cast<int64_t>(tour.blocks.size()),
                2 * int64_t{n} / (tour.blockCapacity + 1) + 3);
    }
    graphopt::TakeBack(tour, arcs, journal);
    EXPECT_EQ(Successors(tour), successors);
    EXPECT_EQ(tour.cost, cost);
    ExpectConsistent(tour, arcs, precedences);
  }
}

// An exchange whose shorter pair of segments fits twice a block's capacity
// is made in place, over several blocks and across the last one to the
// first: the places (block, label) stay in cycle order where they were and
// the blocks keep their sizes, so only the nodes change places.
TEST(TourExchange, InPlaceExchangesKeepThePlacesInOrder) {
  std::mt19937 random(13);
  for (int trial = 0; trial < 200; ++trial) {
    const int32_t capacity = Uniform(random, 2, 20);
    // every pair of neighbouring segments of fewest nodes holds at most
    // 2 n / 3 of them, within twice the capacity
    const int32_t n = Uniform(random, 4, 3 * capacity);
    SCOPED_TRACE(::testing::Message() << "n " << n << " capacity " << capacity);
    const ArcCosts arcs = RandomArcs(random, n, 0.5);
    const Precedences precedences = RandomPrecedences(random, n, 0);
    std::vector<int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    Tour tour;
    tour.blocking = Tour::Blocking::kCapacity;
    tour.blockCapacity = capacity;
    graphopt::SetTour(tour, arcs, precedences, order);
    const auto placesInOrder = [&tour] {
      std::vector<std::pair<int32_t, int32_t>> places;
      for (int32_t p = 0; p < tour.n; ++p) {
        const Tour::Place at = tour.place[tour.NodeAt(p)];
        places.emplace_back(at.block, at.label);
      }
      return places;
    };
    Journal journal;
    for (int move = 0; move < 30; ++move) {
      const auto places = placesInOrder();
      const std::vector<int32_t> blocks = tour.blocks;
      const std::vector<int32_t> sizes = tour.blockSize;
      const Exchange exchange = RandomExchange(random, tour);
      graphopt::ApplyExchange(tour, arcs, exchange, 0, journal);
      ASSERT_NO_FATAL_FAILURE(ExpectConsistentBlocks(tour));
      ASSERT_EQ(placesInOrder(), places);
      ASSERT_EQ(tour.blocks, blocks);
      ASSERT_EQ(tour.blockSize, sizes);
    }
  }
}

// An instance for the capped precedence count: odd trials have a few pairs
// over up to 60 nodes (counted over the pairs), even ones 3 n pairs over up
// to 20 (counted over a segment's nodes).
struct CountCase {
  int32_t n;
  ArcCosts arcs;
  Precedences precedences;
};
CountCase CappedCountCase(std::mt19937& random, int trial) {
  const bool fewPairs = trial % 2 == 1;
  const int32_t n = Uniform(random, 4, fewPairs ? 60 : 20);
  ArcCosts arcs = RandomArcs(random, n, 1.0);
  Precedences precedences =
      RandomPrecedences(random, n, fewPairs ? Uniform(random, 2, 6) : 3 * n);
  return {n, std::move(arcs), std::move(precedences)};
}

// Without broken precedences the change stops at the cap; it is exact below
// (with many pairs, counted over a segment's nodes, and with a few, over the
// pairs).
TEST(TourExchange, PrecedenceChangeStopsAtTheCapOnlyWhenNoneIsBroken) {
  std::mt19937 random(6);
  for (int trial = 0; trial < 400; ++trial) {
    const auto [n, arcs, precedences] = CappedCountCase(random, trial);
    // a topological order, node n - 1 last, breaks none
    std::vector<int32_t> order;
    for (const int32_t x : precedences.topological) {
      if (x != n - 1) order.push_back(x);
    }
    order.push_back(n - 1);
    Tour tour;
    graphopt::SetTour(tour, arcs, precedences, order);
    ASSERT_EQ(tour.brokenPrecedences, 0);
    const Exchange exchange = RandomExchange(random, tour);
    const int64_t exact = graphopt::PrecedenceChange(
        tour, precedences, exchange, std::numeric_limits<int64_t>::max());
    EXPECT_GE(exact, 0);
    EXPECT_EQ(graphopt::PrecedenceChange(tour, precedences, exchange, 2),
              std::min<int64_t>(exact, 2));
  }
}

// On a tour that breaks precedences the count may stop at the cap only once
// the change is sure to reach it: below the cap it is exact, at or above it
// either exact or the cap (on random orders, over a segment's nodes and
// over the pairs).
TEST(TourExchange, PrecedenceChangeOnBrokenToursIsExactBelowTheCap) {
  std::mt19937 random(16);
  for (int trial = 0; trial < 400; ++trial) {
    const auto [n, arcs, precedences] = CappedCountCase(random, trial);
    std::vector<int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    Tour tour;
    graphopt::SetTour(tour, arcs, precedences, order);
    const Exchange exchange = RandomExchange(random, tour);
    const int64_t exact = graphopt::PrecedenceChange(
        tour, precedences, exchange, std::numeric_limits<int64_t>::max());
    for (const int64_t cap : {0, 1, 2, 4}) {
      const int64_t capped =
          graphopt::PrecedenceChange(tour, precedences, exchange, cap);
      if (exact < cap) {
        EXPECT_EQ(capped, exact);
      } else {
        EXPECT_TRUE(capped == exact || capped == cap) << capped;
      }
    }
  }
}

// Taking back the journal restores every link, whatever the moves were.
TEST(TourJournal, TakeBackRestoresTheTour) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 100; ++trial) {
    const int32_t n = Uniform(random, 4, 40);
    const ArcCosts arcs = RandomArcs(random, n, 0.5);
    const Precedences precedences = RandomPrecedences(random, n, n);
    std::vector<int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    Tour tour;
    graphopt::SetTour(tour, arcs, precedences, order);
    const std::vector<int32_t> successors = Successors(tour);
    const Cost cost = tour.cost;
    const int64_t missing = tour.missingLinks;
    const int64_t broken = tour.brokenPrecedences;
    Journal journal;
    journal.recording = true;
    const int moves = Uniform(random, 1, 30);
    for (int move = 0; move < moves; ++move) {
      const Exchange exchange = RandomExchange(random, tour);
      graphopt::ApplyExchange(
          tour, arcs, exchange,
          graphopt::PrecedenceChange(tour, precedences, exchange,
                                     std::numeric_limits<int64_t>::max()),
          journal);
    }
    EXPECT_EQ(journal.moves.size(), static_cast<std::size_t>(moves));
    graphopt::TakeBack(tour, arcs, journal);
    EXPECT_TRUE(journal.moves.empty());
    EXPECT_EQ(Successors(tour), successors);
    EXPECT_EQ(tour.cost, cost);
    EXPECT_EQ(tour.missingLinks, missing);
    EXPECT_EQ(tour.brokenPrecedences, broken);
    ExpectConsistent(tour, arcs, precedences);
  }
}

int32_t CycleCount(const std::vector<int32_t>& successor) {
  std::vector<char> seen(successor.size(), 0);
  int32_t cycles = 0;
  for (std::size_t x = 0; x < successor.size(); ++x) {
    if (seen[x]) continue;
    ++cycles;
    for (auto y = static_cast<int32_t>(x); !seen[y]; y = successor[y]) {
      seen[y] = 1;
    }
  }
  return cycles;
}

// Any permutation becomes one cycle, one merge per cycle beyond the first;
// on a complete graph without a missing link.
// Random edges of a complete graph on n nodes, each pair once or twice (the
// cheaper counting), with self-edges and ends out of range mixed in, costs
// in -50 .. 1000 or, when `wide`, over the whole int32 range.
std::vector<Edge> CompleteEdges(std::mt19937& random, int32_t n,
                                          bool wide) {
  std::vector<Edge> edges;
  const auto cost = [&] {
    return wide ? static_cast<int32_t>(random())
                : Uniform(random, -50, 1000);
  };
  for (int32_t x = 0; x < n; ++x) {
    for (int32_t y = 0; y < n; ++y) {
      edges.push_back(Edge{x, y, cost()});
      if (Uniform(random, 0, 3) == 0) {
        edges.push_back(Edge{x, y, cost()});
      }
    }
  }
  edges.push_back(Edge{-1, 0, 5});
  edges.push_back(Edge{0, n, 5});
  std::shuffle(edges.begin(), edges.end(), random);
  return edges;
}

// The matrix of a complete graph answers every pair as the lists of the
// same edges do; a graph short of one pair gets none.
TEST(CompleteArcCosts, AgreesWithTheListsAndNeedsEveryPair) {
  std::mt19937 random(12);
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t n = Uniform(random, 2, 30);
    std::vector<Edge> edges = CompleteEdges(random, n, trial % 4 == 0);
    const std::optional<ArcCosts> complete =
        graphopt::CompleteArcCosts(n, edges);
    ASSERT_TRUE(complete.has_value());
    std::optional<CostGraph> graph =
        graphopt::BuildCostGraph(n, edges, graphopt::SelfEdges::kIgnore);
    ASSERT_TRUE(graph.has_value());
    const ArcCosts lists = graphopt::MakeArcCosts(std::move(*graph));
    for (int32_t x = 0; x < n; ++x) {
      EXPECT_EQ(complete->EdgeCount(x), n - 1);
      int32_t visited = 0;
      complete->ForEachEdge(x, [&](int32_t y, int32_t cost) {
        EXPECT_EQ(Cost{cost}, lists.Find(x, y));
        ++visited;
      });
      EXPECT_EQ(visited, n - 1);
      for (int32_t y = 0; y < n; ++y) {
        EXPECT_EQ(complete->Find(x, y), lists.Find(x, y));
      }
    }
    // every edge of one pair gone
    const int32_t x = Uniform(random, 0, n - 1);
    const int32_t y = (x + Uniform(random, 1, n - 1)) % n;
    std::erase_if(edges, [&](const Edge& edge) {
      return edge.leftNode == x && edge.rightNode == y;
    });
    EXPECT_FALSE(graphopt::CompleteArcCosts(n, edges).has_value());
  }
}

// Costs of a span that fits 16 bits are kept as their excess over the least
// one, at the bottom, the middle and the top of the int32 range; every
// look-up (Find, LinkCost, ForEachEdge) and the assignment over the matrix
// equal those of the same costs as an int32 matrix. One more unit of span
// keeps the int32 form.
TEST(CompleteArcCosts, NarrowFormAnswersAsTheInt32Matrix) {
  std::mt19937 random(16);
  constexpr int64_t kLowest = std::numeric_limits<int32_t>::min();
  constexpr int64_t kHighest = std::numeric_limits<int32_t>::max();
  for (const int64_t least : {kLowest, int64_t{-300}, kHighest - 65535}) {
    for (const int64_t span : {int64_t{0}, int64_t{65535}, int64_t{65536}}) {
      if (least + span > kHighest) continue;
      const int32_t n = Uniform(random, 2, 24);
      std::vector<Edge> edges;
      const auto cost = [&] {
        return static_cast<int32_t>(
            least + std::uniform_int_distribution<int64_t>(0, span)(random));
      };
      for (int32_t x = 0; x < n; ++x) {
        for (int32_t y = 0; y < n; ++y) {
          edges.push_back(Edge{x, y, cost()});
          if (Uniform(random, 0, 2) == 0) edges.push_back(Edge{x, y, cost()});
        }
      }
      // both ends of the span present, one of them on a self-edge only
      edges.push_back(Edge{0, 1, static_cast<int32_t>(least)});
      edges.push_back(Edge{1, 0, static_cast<int32_t>(least + span)});
      edges.push_back(Edge{1, 1, static_cast<int32_t>(least)});
      std::shuffle(edges.begin(), edges.end(), random);
      const std::optional<ArcCosts> matrix =
          graphopt::CompleteArcCosts(n, edges);
      ASSERT_TRUE(matrix.has_value());
      EXPECT_TRUE(matrix->IsComplete());
      EXPECT_EQ(matrix->completeNarrow.empty(), span > 65535);
      EXPECT_EQ(matrix->complete.empty(), span <= 65535);
      // the same costs as an int32 matrix, from the lists
      std::optional<CostGraph> graph =
          graphopt::BuildCostGraph(n, edges, graphopt::SelfEdges::kIgnore);
      ASSERT_TRUE(graph.has_value());
      const ArcCosts lists = graphopt::MakeArcCosts(std::move(*graph));
      ArcCosts wide;
      wide.n = n;
      wide.complete.assign(static_cast<std::size_t>(n) * n, 0);
      for (int32_t x = 0; x < n; ++x) {
        for (int32_t y = 0; y < n; ++y) {
          if (y != x) {
            wide.complete[static_cast<std::size_t>(x) * n + y] =
                static_cast<int32_t>(lists.Find(x, y));
          }
        }
      }
      for (int32_t x = 0; x < n; ++x) {
        std::vector<std::pair<int32_t, int32_t>> seen;
        std::vector<std::pair<int32_t, int32_t>> expected;
        matrix->ForEachEdge(x, [&](int32_t y, int32_t c) {
          seen.emplace_back(y, c);
        });
        wide.ForEachEdge(x, [&](int32_t y, int32_t c) {
          expected.emplace_back(y, c);
        });
        EXPECT_EQ(seen, expected);
        for (int32_t y = 0; y < n; ++y) {
          EXPECT_EQ(matrix->Find(x, y), wide.Find(x, y));
          EXPECT_EQ(matrix->LinkCost(x, y), wide.LinkCost(x, y));
        }
      }
      const graphopt::SuccessorAssignment assignment =
          graphopt::LeastCostAssignment(*matrix, {});
      const graphopt::SuccessorAssignment reference =
          graphopt::LeastCostAssignment(wide, {});
      EXPECT_EQ(assignment.successor, reference.successor);
      EXPECT_EQ(assignment.leftPotential, reference.leftPotential);
      EXPECT_EQ(assignment.rightPotential, reference.rightPotential);
    }
  }
}

// A successor for every one of the n nodes, none its own and none taken
// twice, each link at reduced cost 0 under the assignment's potentials.
void ExpectTightSuccessors(const ArcCosts& arcs,
                           const graphopt::SuccessorAssignment& assignment,
                           int32_t n) {
  ASSERT_EQ(assignment.successor.size(), static_cast<std::size_t>(n));
  std::vector<char> taken(static_cast<std::size_t>(n), 0);
  for (int32_t x = 0; x < n; ++x) {
    const int32_t y = assignment.successor[x];
    ASSERT_NE(y, x);
    ASSERT_FALSE(taken[y]);
    taken[y] = 1;
    EXPECT_EQ(arcs.Find(x, y) - assignment.leftPotential[x] -
                  assignment.rightPotential[y],
              0);
  }
}

// The assignment of a complete graph over its matrix: a successor for every
// node, none its own, at the least cost (the lists' assignment's), with
// potentials under which no edge has a negative reduced cost and every
// link of the assignment a reduced cost of 0; also when the costs span the
// whole int32 range and the assignment falls back to the lists.
TEST(LeastCostAssignment, OnTheMatrixIsLeastWithTightPotentials) {
  std::mt19937 random(13);
  for (int trial = 0; trial < 60; ++trial) {
    const int32_t n = Uniform(random, 2, 40);
    const std::vector<Edge> edges =
        CompleteEdges(random, n, trial % 5 == 0);
    const std::optional<ArcCosts> complete =
        graphopt::CompleteArcCosts(n, edges);
    ASSERT_TRUE(complete.has_value());
    const graphopt::SuccessorAssignment assignment =
        graphopt::LeastCostAssignment(*complete, {});
    std::optional<CostGraph> graph =
        graphopt::BuildCostGraph(n, edges, graphopt::SelfEdges::kIgnore);
    ASSERT_TRUE(graph.has_value());
    const ArcCosts lists = graphopt::MakeArcCosts(std::move(*graph));
    const graphopt::SuccessorAssignment reference =
        graphopt::LeastCostAssignment(lists, {});
    ASSERT_NO_FATAL_FAILURE(ExpectTightSuccessors(*complete, assignment, n));
    Cost cost = 0;
    Cost referenceCost = 0;
    for (int32_t x = 0; x < n; ++x) {
      cost += complete->Find(x, assignment.successor[x]);
      referenceCost += lists.Find(x, reference.successor[x]);
      for (int32_t z = 0; z < n; ++z) {
        if (z == x) continue;
        EXPECT_GE(complete->Find(x, z) - assignment.leftPotential[x] -
                      assignment.rightPotential[z],
                  0);
      }
    }
    EXPECT_EQ(cost, referenceCost);
  }
}

// Costs over the whole int32 range on a graph too large for the matrix
// search's 64-bit arithmetic: the assignment comes from the lists instead,
// still a successor for every node, none its own, at reduced cost 0.
TEST(LeastCostAssignment, WideCostsOnALargeMatrixFallBackToTheLists) {
  std::mt19937 random(14);
  const int32_t n = 2100;
  const std::vector<Edge> edges = CompleteEdges(random, n, true);
  const std::optional<ArcCosts> complete = graphopt::CompleteArcCosts(n, edges);
  ASSERT_TRUE(complete.has_value());
  const graphopt::SuccessorAssignment assignment =
      graphopt::LeastCostAssignment(*complete, {});
  ExpectTightSuccessors(*complete, assignment, n);
}

// The whole improvement on complete graphs above the size kept as a
// matrix, with repeated pairs and self-edges: one cycle through every node,
// the trace's final cost that of the result and no more than the first
// local optimum's.
TEST(ImprovePath, CompleteGraphsKeptAsAMatrixGiveOneCheaperCycle) {
  std::mt19937 random(15);
  for (const int32_t n : {1025, 1300}) {
    const std::vector<Edge> edges = CompleteEdges(random, n, n == 1300);
    graphopt::PathImprovementTrace trace;
    const std::vector<int32_t> successor = graphopt::ImprovePathTraced(
        n, edges, {}, 1, std::vector<int32_t>(static_cast<std::size_t>(n), -1),
        trace);
    ASSERT_EQ(successor.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(CycleCount(successor), 1);
    const std::optional<ArcCosts> complete =
        graphopt::CompleteArcCosts(n, edges);
    ASSERT_TRUE(complete.has_value());
    Cost cost = 0;
    for (int32_t x = 0; x < n; ++x) cost += complete->Find(x, successor[x]);
    EXPECT_EQ(cost, trace.finalCost);
    EXPECT_LE(trace.finalCost, trace.localOptimumCost);
  }
}

TEST(MergeCycles, MakesOneCycleOfAnyPermutation) {
  std::mt19937 random(8);
  for (int trial = 0; trial < 200; ++trial) {
    const int32_t n = Uniform(random, 2, 40);
    const bool complete = trial % 2 == 0;
    const ArcCosts arcs = RandomArcs(random, n, complete ? 1.0 : 0.2);
    std::vector<int32_t> successor(static_cast<std::size_t>(n));
    std::iota(successor.begin(), successor.end(), 0);
    std::shuffle(successor.begin(), successor.end(), random);
    // no node its own successor: a fixed point swaps with its neighbour
    for (int32_t x = 0; x < n; ++x) {
      if (successor[x] == x) std::swap(successor[x], successor[(x + 1) % n]);
    }
    const int32_t cycles = CycleCount(successor);
    EXPECT_EQ(graphopt::MergeCycles(arcs, successor), cycles - 1);
    EXPECT_EQ(CycleCount(successor), 1);
    if (complete) {
      for (int32_t x = 0; x < n; ++x) {
        EXPECT_NE(arcs.Find(x, successor[x]), graphopt::NO_EDGE);
      }
    }
  }
}

// The greedy order keeps the precedences and ends at node n - 1; on a graph
// that is one path plus backward edges it follows that path.
TEST(FewestEntriesOrder, KeepsPrecedencesAndFollowsTheOnlyPath) {
  std::mt19937 random(9);
  for (int trial = 0; trial < 100; ++trial) {
    const int32_t n = Uniform(random, 3, 40);
    std::vector<int32_t> path(static_cast<std::size_t>(n - 1));
    std::iota(path.begin(), path.end(), 0);
    std::shuffle(path.begin(), path.end(), random);
    path.push_back(n - 1);
    CostGraph graph(static_cast<std::size_t>(n));
    for (int32_t p = 0; p < n; ++p) {
      graph[path[p]].push_back(Entry{path[(p + 1) % n], Uniform(random, 0, 9)});
      // edges back along the path, which lead nowhere new
      if (p >= 2 && p < n - 1)
        graph[path[p]].push_back(Entry{path[Uniform(random, 0, p - 2)], 0});
    }
    for (auto& list : graph) {
      std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        return a.rightNode < b.rightNode;
      });
      list.erase(std::unique(list.begin(), list.end(),
                             [](const Entry& a, const Entry& b) {
                               return a.rightNode == b.rightNode;
                             }),
                 list.end());
    }
    const ArcCosts arcs = graphopt::MakeArcCosts(graph);
    const graphopt::SuccessorAssignment none{
        {},
        std::vector<Cost>(static_cast<std::size_t>(n), 0),
        std::vector<Cost>(static_cast<std::size_t>(n), 0)};
    const Precedences precedences = RandomPrecedences(random, n, 0);
    EXPECT_EQ(graphopt::FewestEntriesOrder(arcs, precedences, none), path);
  }
}

// A planted order of n nodes ending at n - 1 (its links cost 0 .. 1000),
// `extra` random arcs out of every node and `pairCount` pairs of positions
// p < q of the order.
struct PlantedWalk {
  ArcCosts arcs;
  Precedences precedences;
};
PlantedWalk MakePlantedWalk(std::mt19937& random, int32_t n, int32_t extra,
                            int32_t pairCount) {
  std::vector<int32_t> order(static_cast<std::size_t>(n - 1));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  order.push_back(n - 1);
  std::vector<Edge> edges;
  for (int32_t p = 0; p < n; ++p) {
    edges.push_back(Edge{order[p], order[(p + 1) % n], Uniform(random, 0, 1000)});
    for (int32_t k = 0; k < extra; ++k) {
      edges.push_back(
          Edge{order[p], Uniform(random, 0, n - 1), Uniform(random, 0, 1000)});
    }
  }
  std::vector<int32_t> pairs;
  for (int32_t k = 0; k < pairCount; ++k) {
    int32_t p = Uniform(random, 0, n - 1);
    int32_t q = Uniform(random, 0, n - 1);
    if (p == q) continue;
    if (p > q) std::swap(p, q);
    pairs.push_back(order[p]);
    pairs.push_back(order[q]);
  }
  PlantedWalk planted;
  planted.precedences = *graphopt::BuildPrecedences(
      n, static_cast<int64_t>(pairs.size() / 2), pairs.data());
  CostGraph graph = *graphopt::BuildCostGraph(n, edges,
                                              graphopt::SelfEdges::kIgnore);
  graphopt::DropUnusableLinks(planted.precedences, graph);
  planted.arcs = graphopt::MakeArcCosts(std::move(graph));
  return planted;
}

// The walk over tours with missing links and broken precedences (the
// iterated local search from an order that keeps every pair, on graphs too
// sparse for it to find a valid path): after its kicks and take-backs the
// tour's counts equal a recount, and it ends at the best tour it reached,
// never further from valid than the descent's local optimum it started from
// and, nearly always, closer (it used to go back to that start whenever a
// later tour as far from valid as the best cost more than the best).
TEST(Walk, EndsAtItsBestTourWithCountsThatMatchARecount) {
  std::mt19937 random(11);
  int improved = 0;
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    const int32_t n = Uniform(random, 200, 600);
    const PlantedWalk planted =
        MakePlantedWalk(random, n, 2, Uniform(random, n / 4, n));
    graphopt::CandidateLists successors;
    graphopt::CandidateLists predecessors;
    graphopt::BuildCandidateLists(planted.arcs, {}, {}, successors,
                                  predecessors);
    std::vector<int32_t> order(static_cast<std::size_t>(n - 1));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    order.push_back(n - 1);
    Tour tour;
    graphopt::SetTour(tour, planted.arcs, planted.precedences,
                      graphopt::OrderKeepingPrecedences(planted.precedences,
                                                        order));
    graphopt::Search search{planted.arcs, successors, predecessors,
                            planted.precedences, tour, graphopt::RingQueue(n)};
    graphopt::Descend(search);
    ExpectConsistent(tour, planted.arcs, planted.precedences);
    const graphopt::Score start = tour.score();
    ASSERT_GT(start.infeasible, 0);
    std::mt19937 kicks(static_cast<uint32_t>(trial));
    graphopt::IteratedLocalSearch(search, graphopt::SearchLimits{0, 2 * n},
                                  kicks);
    ExpectConsistent(tour, planted.arcs, planted.precedences);
    EXPECT_LE(tour.score().infeasible, start.infeasible);
    improved += tour.score().infeasible < start.infeasible ? 1 : 0;
  }
  // (11 of these 12 walks get closer to valid; when the walk went back to
  // its start, 3 of them kept what they reached)
  EXPECT_GE(improved, 10);
}

TEST(RingQueue, FirstInFirstOutEachNodeOnce) {
  graphopt::RingQueue queue(4);
  for (const int32_t x : {2, 0, 2, 3, 0}) queue.Push(x);
  std::vector<int32_t> popped;
  popped.push_back(queue.Pop());
  queue.Push(1);
  queue.Push(2);  // out again, so in again
  while (!queue.empty()) popped.push_back(queue.Pop());
  EXPECT_EQ(popped, (std::vector<int32_t>{2, 0, 3, 1, 2}));
}

}  // namespace
