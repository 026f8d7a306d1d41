// SPDX-License-Identifier: MIT
// Chains of exchanges, white-box: the pending tour against the tour the
// same exchanges make, a chain's announced gain against the tour's cost
// after it (also for chains whose gains so far are of reduced costs), chains
// taken back restoring the tour exactly, the deep chains' descent, and with
// precedences the pending tour's test of a pair broken and the chains that
// keep them all.
#include "improve_path/chains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "improve_path/arc_costs.h"
#include "improve_path/local_search.h"
#include "improve_path/start.h"
#include "improve_path/tour.h"
#include "precedences/precedences.h"
#include "sequencing_instances.h"

namespace {

using graphopt::ArcCosts;
using graphopt::CandidateLists;
using graphopt::Chain;
using graphopt::Cost;
using graphopt::CostGraph;
using graphopt::Entry;
using graphopt::Exchange;
using graphopt::MISSING_LINK;
using graphopt::PendingTour;
using graphopt::Precedences;
using graphopt::Tour;

using graphopt_test::Uniform;

// A random graph: `degree` edges out of every node to distinct other nodes,
// costs in -50 .. 1000 (the successor lists sorted, as the search needs).
ArcCosts RandomArcs(std::mt19937& random, int32_t n, int32_t degree) {
  CostGraph graph(static_cast<std::size_t>(n));
  std::vector<int32_t> others;
  for (int32_t x = 0; x < n; ++x) {
    others.clear();
    for (int32_t y = 0; y < n; ++y) {
      if (y != x) others.push_back(y);
    }
    std::shuffle(others.begin(), others.end(), random);
    others.resize(std::min<std::size_t>(others.size(), degree));
    std::sort(others.begin(), others.end());
    for (const int32_t y : others) {
      graph[x].push_back(Entry{y, Uniform(random, -50, 1000)});
    }
  }
  return graphopt::MakeArcCosts(std::move(graph));
}

std::vector<int32_t> RandomOrder(std::mt19937& random, int32_t n) {
  std::vector<int32_t> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  return order;
}

// Three distinct nodes in cycle order after a random one.
Exchange RandomExchange(std::mt19937& random, int32_t n,
                        const std::vector<int32_t>& cycle) {
  int32_t first = Uniform(random, 1, n - 2);
  int32_t second = Uniform(random, 1, n - 2);
  while (second == first) second = Uniform(random, 1, n - 2);
  if (second < first) std::swap(first, second);
  const int32_t start = Uniform(random, 0, n - 1);
  return Exchange{cycle[start], cycle[(start + first) % n],
                  cycle[(start + second) % n]};
}

Cost Total(const Tour& tour) {
  return tour.cost + MISSING_LINK * tour.missingLinks;
}

// Every field of the tour as its successors alone give it.
void ExpectConsistent(const Tour& tour, const ArcCosts& arcs,
                      const Precedences& precedences) {
  for (int32_t p = 0; p < tour.n; ++p) {
    ASSERT_EQ(tour.Position(tour.NodeAt(p)), p);
  }
  Tour fresh;
  std::vector<int32_t> order;
  for (int32_t x = tour.n - 1, k = 0; k < tour.n; ++k) {
    x = tour.Successor(x);
    order.push_back(x);
  }
  graphopt::SetTour(fresh, arcs, precedences, order);
  EXPECT_EQ(tour.cost, fresh.cost);
  EXPECT_EQ(tour.missingLinks, fresh.missingLinks);
}

// Up to CHAIN_DEPTH exchanges on a pending tour give the links, link costs
// and distances of the tour they are applied to.
TEST(PendingTour, AgreesWithTheTourTheExchangesMake) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 300; ++trial) {
    const int32_t n = Uniform(random, 4, 40);
    const Precedences none = *graphopt::BuildPrecedences(n, 0, nullptr);
    const ArcCosts arcs = RandomArcs(random, n, Uniform(random, 1, n - 1));
    Tour tour;
    graphopt::SetTour(tour, arcs, none, RandomOrder(random, n));
    Tour applied = tour;
    graphopt::Journal journal;
    PendingTour pending(tour, arcs);
    const int32_t depth = Uniform(random, 1, graphopt::CHAIN_DEPTH);
    for (int32_t k = 0; k < depth; ++k) {
      std::vector<int32_t> cycle;
      for (int32_t x = 0, m = 0; m < n; ++m, x = applied.Successor(x)) {
        cycle.push_back(x);
      }
      const Exchange exchange = RandomExchange(random, n, cycle);
      pending.Push(exchange);
      graphopt::ApplyExchange(applied, arcs, exchange, 0, journal);
    }
    ASSERT_EQ(pending.size(), depth);
    for (int32_t x = 0; x < n; ++x) {
      EXPECT_EQ(pending.Successor(x), applied.Successor(x));
      EXPECT_EQ(pending.Predecessor(x), applied.Predecessor(x));
      EXPECT_EQ(pending.LinkOut(x), applied.linkCost[x]);
      for (int32_t y = 0; y < n; ++y) {
        EXPECT_EQ(pending.Distance(x, y), applied.Distance(x, y));
      }
    }
  }
}

// `count` random pairs that a random order of the nodes keeps, node n - 1
// last; that order is `kept`.
Precedences RandomPrecedences(std::mt19937& random, int32_t n, int32_t count,
                              std::vector<int32_t>& kept) {
  kept = RandomOrder(random, n - 1);
  kept.push_back(n - 1);
  std::vector<int32_t> pairs;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t first = Uniform(random, 0, n - 2);
    const int32_t second = Uniform(random, first + 1, n - 1);
    pairs.push_back(kept[first]);
    pairs.push_back(kept[second]);
  }
  return *graphopt::BuildPrecedences(
      n, static_cast<int64_t>(pairs.size() / 2), pairs.data());
}

// On a pending tour that keeps every precedence, an exchange breaks one
// exactly when it does on the tour the exchanges so far make (few pairs:
// read over the pairs; many: over a segment's lists).
TEST(PendingTour, BreaksAsTheTourTheExchangesMake) {
  std::mt19937 random(17);
  int64_t breaking = 0;
  int64_t keeping = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const bool fewPairs = trial % 2 == 0;
    const int32_t n = Uniform(random, 4, fewPairs ? 80 : 30);
    std::vector<int32_t> kept;
    const Precedences precedences = RandomPrecedences(
        random, n, fewPairs ? Uniform(random, 1, 4) : Uniform(random, 1, 2 * n),
        kept);
    const ArcCosts arcs = RandomArcs(random, n, Uniform(random, 1, n - 1));
    Tour tour;
    graphopt::SetTour(tour, arcs, precedences, kept);
    ASSERT_EQ(tour.brokenPrecedences, 0);
    Tour applied = tour;
    graphopt::Journal journal;
    PendingTour pending(tour, arcs);
    for (int attempt = 0; attempt < 40 && pending.size() < graphopt::CHAIN_DEPTH;
         ++attempt) {
      std::vector<int32_t> cycle;
      for (int32_t x = 0, m = 0; m < n; ++m, x = applied.Successor(x)) {
        cycle.push_back(x);
      }
      const Exchange exchange = RandomExchange(random, n, cycle);
      const int64_t change = graphopt::PrecedenceChange(
          applied, precedences, exchange, std::numeric_limits<int64_t>::max());
      ASSERT_GE(change, 0);
      EXPECT_EQ(pending.Breaks(precedences, exchange), change > 0);
      if (change > 0) {
        ++breaking;
        continue;
      }
      ++keeping;
      pending.Push(exchange);
      graphopt::ApplyExchange(applied, arcs, exchange, 0, journal);
    }
  }
  EXPECT_GT(breaking, 100);
  EXPECT_GT(keeping, 100);
}

struct Problem {
  ArcCosts arcs;
  CandidateLists successors;
  CandidateLists predecessors;
  Precedences none;
  Tour tour;
};

Problem MakeProblem(std::mt19937& random, int32_t n, int32_t degree) {
  Problem problem{RandomArcs(random, n, degree), {}, {},
                  *graphopt::BuildPrecedences(n, 0, nullptr), {}};
  graphopt::BuildCandidateLists(problem.arcs, {}, {},
                                problem.successors, problem.predecessors);
  graphopt::SetTour(problem.tour, problem.arcs, problem.none,
                    RandomOrder(random, n));
  return problem;
}

// The search over `problem`'s tour, with chains.
graphopt::Search ChainSearch(Problem& problem) {
  graphopt::Search search{problem.arcs,
                          problem.successors,
                          problem.predecessors,
                          problem.none,
                          problem.tour,
                          graphopt::RingQueue(problem.arcs.n)};
  search.chains = true;
  return search;
}

// A chain found from any node gains what it announced, on tours with and
// without missing links, and leaves a consistent tour.
TEST(Chains, GainWhatTheyAnnounce) {
  std::mt19937 random(12);
  int64_t chains = 0;
  int64_t deep = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const int32_t n = Uniform(random, 5, 200);
    Problem problem = MakeProblem(random, n, Uniform(random, 2, 10));
    graphopt::Search search = ChainSearch(problem);
    for (int round = 0; round < 3; ++round) {
      for (int32_t x = 0; x < n; ++x) {
        for (const bool backward : {false, true}) {
          const Chain chain = graphopt::FindChain(search, x, backward);
          if (chain.size == 0) continue;
          SCOPED_TRACE(::testing::Message() << "trial " << trial << " node "
                                            << x << " size " << chain.size);
          EXPECT_GT(chain.gain, 0);
          const Cost before = Total(problem.tour);
          graphopt::ApplyChain(search, chain);
          EXPECT_EQ(before - Total(problem.tour), chain.gain);
          ExpectConsistent(problem.tour, problem.arcs, problem.none);
          ++chains;
          deep += chain.size > 1 ? 1 : 0;
        }
      }
    }
  }
  EXPECT_GT(deep, 0);
  EXPECT_GT(chains, deep);
}

// Chains applied while the journal records are taken back exactly.
TEST(Chains, TakenBackRestoreTheTour) {
  std::mt19937 random(13);
  int64_t applied = 0;
  for (int trial = 0; trial < 100; ++trial) {
    const int32_t n = Uniform(random, 8, 150);
    Problem problem = MakeProblem(random, n, Uniform(random, 2, 12));
    graphopt::Search search = ChainSearch(problem);
    const std::vector<int32_t> successors = graphopt::SuccessorsOf(problem.tour);
    const Cost cost = problem.tour.cost;
    const int64_t missing = problem.tour.missingLinks;
    search.journal.recording = true;
    for (int k = 0; k < 5; ++k) {
      const Chain chain = graphopt::FindChain(
          search, Uniform(random, 0, n - 1), Uniform(random, 0, 1) == 1);
      if (chain.size == 0) continue;
      graphopt::ApplyChain(search, chain);
      ++applied;
    }
    graphopt::TakeBack(problem.tour, problem.arcs, search.journal);
    EXPECT_EQ(graphopt::SuccessorsOf(problem.tour), successors);
    EXPECT_EQ(problem.tour.cost, cost);
    EXPECT_EQ(problem.tour.missingLinks, missing);
    ExpectConsistent(problem.tour, problem.arcs, problem.none);
  }
  EXPECT_GT(applied, 0);
}

std::vector<Cost> RandomPotentials(std::mt19937& random, int32_t n) {
  std::vector<Cost> potential(static_cast<std::size_t>(n));
  for (Cost& value : potential) value = Uniform(random, -500, 500);
  return potential;
}

// Two rounds over every node and both directions of the chains of reduced
// costs from `breadth` (stopping early or not at random): `apply` gets each
// chain found, applies it and checks it.
template <class Apply>
void ForEachChainOfReducedCosts(std::mt19937& random, graphopt::Search& search,
                                const graphopt::Breadth& breadth, Apply apply) {
  for (int round = 0; round < 2; ++round) {
    for (int32_t x = 0; x < search.tour.n; ++x) {
      for (const bool backward : {false, true}) {
        const Chain chain = graphopt::FindChainWith(
            search, x, backward, breadth, Uniform(random, 0, 1) == 1, true);
        if (chain.size == 0) continue;
        SCOPED_TRACE(::testing::Message()
                     << "node " << x << " size " << chain.size);
        apply(chain);
      }
    }
  }
  search.queue.Clear();
}

// A chain whose gains so far are of reduced costs, from a wide tree, gains
// what it announced in the links' own costs, whatever the potentials (a
// closed chain's removed and added links have the same tails and heads),
// on tours with and without missing links.
TEST(Chains, OfReducedCostsGainWhatTheyAnnounce) {
  std::mt19937 random(15);
  int64_t chains = 0;
  int64_t deep = 0;
  const graphopt::Breadth breadth = {64, 16, 4, 2, 1};
  for (int trial = 0; trial < 60; ++trial) {
    const int32_t n = Uniform(random, 5, 120);
    Problem problem = MakeProblem(random, n, Uniform(random, 2, 10));
    const std::vector<Cost> tails = RandomPotentials(random, n);
    const std::vector<Cost> heads = RandomPotentials(random, n);
    graphopt::Search search = ChainSearch(problem);
    search.leftPotential = &tails;
    search.rightPotential = &heads;
    ForEachChainOfReducedCosts(
        random, search, breadth, [&](const Chain& chain) {
          SCOPED_TRACE(::testing::Message() << "trial " << trial);
          EXPECT_GT(chain.gain, 0);
          const Cost before = Total(problem.tour);
          graphopt::ApplyChain(search, chain);
          EXPECT_EQ(before - Total(problem.tour), chain.gain);
          ExpectConsistent(problem.tour, problem.arcs, problem.none);
          ++chains;
          deep += chain.size > 2 ? 1 : 0;
        });
  }
  EXPECT_GT(deep, 0);
  EXPECT_GT(chains, deep);
}

// On a tour that keeps every precedence, the chains of reduced costs keep
// them all, apply, and gain what they announced.
TEST(Chains, OnToursKeepingPrecedencesKeepThemAll) {
  std::mt19937 random(18);
  int64_t chains = 0;
  int64_t deep = 0;
  const graphopt::Breadth breadth = {64, 16, 4, 2, 1};
  for (int trial = 0; trial < 80; ++trial) {
    const int32_t n = Uniform(random, 5, 120);
    std::vector<int32_t> kept;
    Problem problem = MakeProblem(random, n, Uniform(random, 2, 10));
    const Precedences precedences =
        RandomPrecedences(random, n, Uniform(random, 1, 2 * n), kept);
    graphopt::SetTour(problem.tour, problem.arcs, precedences, kept);
    ASSERT_EQ(problem.tour.brokenPrecedences, 0);
    const std::vector<Cost> tails = RandomPotentials(random, n);
    const std::vector<Cost> heads = RandomPotentials(random, n);
    graphopt::Search search{problem.arcs,
                            problem.successors,
                            problem.predecessors,
                            precedences,
                            problem.tour,
                            graphopt::RingQueue(n)};
    search.leftPotential = &tails;
    search.rightPotential = &heads;
    ForEachChainOfReducedCosts(
        random, search, breadth, [&](const Chain& chain) {
          SCOPED_TRACE(::testing::Message() << "trial " << trial);
          const Cost before = Total(problem.tour);
          ASSERT_TRUE(graphopt::ApplyChainKeepingPrecedences(search, chain));
          EXPECT_EQ(before - Total(problem.tour), chain.gain);
          ExpectConsistent(problem.tour, problem.arcs, precedences);
          Tour fresh;
          graphopt::SetTour(fresh, problem.arcs, precedences,
                            problem.tour.Order());
          EXPECT_EQ(fresh.brokenPrecedences, 0);
          EXPECT_EQ(problem.tour.brokenPrecedences, 0);
          ++chains;
          deep += chain.size > 1 ? 1 : 0;
        });
  }
  EXPECT_GT(deep, 0);
  EXPECT_GT(chains, deep);
}

// A chain that leaves a precedence broken is not applied: the tour stays as
// it was.
TEST(Chains, ThatBreakAPrecedenceAreNotApplied) {
  std::mt19937 random(19);
  int64_t refused = 0;
  for (int trial = 0; trial < 200; ++trial) {
    const int32_t n = Uniform(random, 6, 60);
    std::vector<int32_t> kept;
    Problem problem = MakeProblem(random, n, Uniform(random, 2, 10));
    const Precedences precedences =
        RandomPrecedences(random, n, Uniform(random, 1, 2 * n), kept);
    graphopt::SetTour(problem.tour, problem.arcs, precedences, kept);
    graphopt::Search search{problem.arcs,
                            problem.successors,
                            problem.predecessors,
                            precedences,
                            problem.tour,
                            graphopt::RingQueue(n)};
    std::vector<int32_t> cycle;
    for (int32_t x = 0, m = 0; m < n; ++m, x = problem.tour.Successor(x)) {
      cycle.push_back(x);
    }
    Chain chain;
    chain.size = 1;
    chain.exchanges[0] = RandomExchange(random, n, cycle);
    const int64_t change = graphopt::PrecedenceChange(
        problem.tour, precedences, chain.exchanges[0],
        std::numeric_limits<int64_t>::max());
    const std::vector<int32_t> successors = graphopt::SuccessorsOf(problem.tour);
    const bool applied = graphopt::ApplyChainKeepingPrecedences(search, chain);
    EXPECT_EQ(applied, change == 0);
    if (!applied) {
      ++refused;
      EXPECT_EQ(graphopt::SuccessorsOf(problem.tour), successors);
      EXPECT_EQ(problem.tour.brokenPrecedences, 0);
      EXPECT_TRUE(search.queue.empty());
    }
    search.queue.Clear();
  }
  EXPECT_GT(refused, 20);
}

// The deep chains' descent on valid tours (complete graphs) with the
// potentials of a successor assignment and with random ones: the tour
// never costs more, stays consistent and valid, and ends where no deep
// chain from a costly link gains; with no exchange to weigh it leaves the
// tour as it is.
TEST(DeepDescend, EndsWhereNoDeepChainGains) {
  std::mt19937 random(16);
  int64_t improved = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const bool spent = trial % 3 == 2;
    const int32_t n = Uniform(random, 5, 60);
    Problem problem = MakeProblem(random, n, n - 1);
    std::vector<Cost> tails = RandomPotentials(random, n);
    std::vector<Cost> heads = RandomPotentials(random, n);
    if (trial % 2 == 0) {
      const graphopt::SuccessorAssignment assignment =
          graphopt::LeastCostAssignment(problem.arcs, {});
      tails = assignment.leftPotential;
      heads = assignment.rightPotential;
    }
    graphopt::Search search = ChainSearch(problem);
    search.leftPotential = &tails;
    search.rightPotential = &heads;
    search.deepBreadth = {64, 8, 2, 1, 0};
    search.deepQueue = graphopt::RingQueue(n);
    const int64_t steps = spent ? 0 : std::numeric_limits<int64_t>::max();
    search.deepSteps = steps;
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    const Cost before = problem.tour.cost;
    const std::vector<int32_t> successors =
        graphopt::SuccessorsOf(problem.tour);
    graphopt::DeepDescend(search);
    EXPECT_LE(problem.tour.cost, before);
    EXPECT_LE(search.deepSteps, steps);
    improved += problem.tour.cost < before ? 1 : 0;
    EXPECT_EQ(problem.tour.missingLinks, 0);
    ExpectConsistent(problem.tour, problem.arcs, problem.none);
    if (spent) {
      EXPECT_EQ(graphopt::SuccessorsOf(problem.tour), successors);
      continue;
    }
    for (int32_t x = 0; x < n; ++x) {
      for (const bool backward : {false, true}) {
        const int32_t tail = backward ? problem.tour.Predecessor(x) : x;
        const int32_t head = problem.tour.Successor(tail);
        if (problem.tour.linkCost[tail] - tails[tail] - heads[head] <= 0) {
          continue;
        }
        EXPECT_EQ(graphopt::FindChainWith(search, x, backward,
                                          search.deepBreadth, false, true)
                      .size,
                  0);
      }
    }
  }
  EXPECT_GT(improved, 10);
}

// Three rounds of up to four bridge kicks on `problem`'s tour, drawn from
// `trial`'s seed, each round taken back: every kick must change the tour by
// the gain it announces (then `checkKicked`), and every take-back must
// restore the links and the cost exactly (then `checkRestored`). Returns the
// kicks applied.
template <class CheckKicked, class CheckRestored>
int64_t KickRoundsTakenBack(Problem& problem, graphopt::Search& search,
                            int trial, CheckKicked checkKicked,
                            CheckRestored checkRestored) {
  int64_t kicks = 0;
  std::mt19937 kickRandom(static_cast<uint32_t>(trial));
  for (int round = 0; round < 3; ++round) {
    const std::vector<int32_t> successors =
        graphopt::SuccessorsOf(problem.tour);
    const Cost total = Total(problem.tour);
    search.journal.moves.clear();
    search.journal.recording = true;
    for (int k = 0; k < 4; ++k) {
      const Cost before = Total(problem.tour);
      Cost gain = 0;
      if (!graphopt::BridgeKick(search, kickRandom, gain)) continue;
      SCOPED_TRACE(::testing::Message() << "trial " << trial << " kick " << k);
      EXPECT_EQ(before - Total(problem.tour), gain);
      checkKicked();
      ++kicks;
    }
    graphopt::TakeBack(problem.tour, problem.arcs, search.journal);
    search.journal.recording = false;
    EXPECT_EQ(graphopt::SuccessorsOf(problem.tour), successors);
    EXPECT_EQ(Total(problem.tour), total);
    checkRestored();
  }
  search.queue.Clear();
  return kicks;
}

// Bridge kicks, white-box: each changes the tour by the gain it announces
// and leaves a consistent tour; a run of them taken back restores the tour
// exactly.
TEST(BridgeKick, GainsWhatItAnnouncesAndIsTakenBack) {
  std::mt19937 random(14);
  int64_t kicks = 0;
  for (int trial = 0; trial < 80; ++trial) {
    const int32_t n = Uniform(random, 8, 200);
    Problem problem = MakeProblem(random, n, Uniform(random, 2, 12));
    graphopt::Search search = ChainSearch(problem);
    search.bridges = true;
    kicks += KickRoundsTakenBack(
        problem, search, trial,
        [&] { ExpectConsistent(problem.tour, problem.arcs, problem.none); },
        [&] { ExpectConsistent(problem.tour, problem.arcs, problem.none); });
  }
  EXPECT_GT(kicks, 50);
}

// With precedences, on a tour that keeps them all, every bridge kick keeps
// them all too, changes the tour by the gain it announces, and a run of them
// taken back restores the tour exactly.
TEST(BridgeKick, OnToursKeepingPrecedencesKeepsThemAndIsTakenBack) {
  std::mt19937 random(21);
  int64_t kicks = 0;
  for (int trial = 0; trial < 120; ++trial) {
    const int32_t n = Uniform(random, 8, 200);
    std::vector<int32_t> kept;
    Problem problem = MakeProblem(random, n, Uniform(random, 4, 16));
    const Precedences precedences =
        RandomPrecedences(random, n, Uniform(random, 1, n / 4 + 1), kept);
    graphopt::SetTour(problem.tour, problem.arcs, precedences, kept);
    ASSERT_EQ(problem.tour.brokenPrecedences, 0);
    graphopt::Search search{problem.arcs,
                            problem.successors,
                            problem.predecessors,
                            precedences,
                            problem.tour,
                            graphopt::RingQueue(n)};
    search.bridges = true;
    kicks += KickRoundsTakenBack(
        problem, search, trial,
        [&] {
          ExpectConsistent(problem.tour, problem.arcs, precedences);
          EXPECT_EQ(problem.tour.brokenPrecedences, 0);
          Tour fresh;
          graphopt::SetTour(fresh, problem.arcs, precedences,
                            problem.tour.Order());
          EXPECT_EQ(fresh.brokenPrecedences, 0);
        },
        [&] {
          EXPECT_EQ(problem.tour.brokenPrecedences, 0);
          ExpectConsistent(problem.tour, problem.arcs, precedences);
        });
  }
  EXPECT_GT(kicks, 50);
}

}  // namespace
