// SPDX-License-Identifier: MIT
// ImproveHamiltonianPath as a host calls it, linked and loaded from the built
// file by name: the paths it finds on seeded random problems with and
// without precedences, local optimality at effort 0 against a brute-force
// scan of segment moves, and small problems at high effort against every
// order and against effort 0.
// What every call writes and leaves alone, and that the name resolves, is in
// tests/interface; concurrent calls are in tests/concurrency.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "graphopt.h"
#include "loaded_library.h"
#include "sequencing_instances.h"

namespace {

using graphopt_test::BruteForceOptimum;
using graphopt_test::DrawSequencing;
using graphopt_test::ImprovingSegmentMove;
using graphopt_test::LoadedLibrary;
using graphopt_test::Pasteable;
using graphopt_test::PasteableList;
using graphopt_test::PathFault;
using graphopt_test::PathOrderOf;
using graphopt_test::Sequencing;
using graphopt_test::SequencingShape;
using graphopt_test::SuccessorsOf;
using graphopt_test::Uniform;

using ImproveExport = decltype(ImproveHamiltonianPath);

const LoadedLibrary& Library() {
  static const LoadedLibrary library(GRAPHOPT_LIBRARY_PATH);
  return library;
}

ImproveExport* ByName() {
  return Library().Resolve<ImproveExport>("ImproveHamiltonianPath");
}

struct Call {
  int32_t returned = 0;
  std::vector<int32_t> successors;
};

Call Improve(ImproveExport* improve, const Sequencing& problem,
             std::vector<int32_t> successors, int32_t effort) {
  Call call;
  call.returned =
      improve(problem.graph.n, static_cast<int32_t>(problem.graph.edges.size()),
              problem.graph.edges.data(), problem.pairCount(),
              problem.precedences.data(), effort, successors.data());
  call.successors = std::move(successors);
  return call;
}

// A start that is a valid path: the planted one, read from a brute-force
// order when the problem is small, else nothing.
std::vector<int32_t> ValidStart(const Sequencing& problem) {
  const int32_t n = problem.graph.n;
  if (n > 8) return {};
  const auto cheapest = graphopt_test::CheapestEdges(problem.graph);
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  do {
    if (graphopt_test::OrderCost(problem, cheapest, order))
      return SuccessorsOf(order);
  } while (std::next_permutation(order.begin(), order.end() - 1));
  return {};
}

// Extreme costs: the 64-bit sums and the penalty of missing links stay exact.
// On three nodes the one segment exchange reverses the cycle.
TEST(ImproveHamiltonianPath, ExtremeCostsKeepTheCheaperCycle) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  Sequencing problem;
  problem.graph.n = 3;
  // forward links cost kMax, backward ones kMin: the backward cycle is best
  problem.graph.edges = {{0, 1, kMax}, {1, 2, kMax}, {2, 0, kMax},
                         {1, 0, kMin}, {2, 1, kMin}, {0, 2, kMin}};
  ASSERT_NE(ByName(), nullptr) << Library().error();
  for (ImproveExport* improve : {&ImproveHamiltonianPath, ByName()}) {
    for (const std::vector<int32_t>& start :
         {std::vector<int32_t>{1, 2, 0}, std::vector<int32_t>{-1, 7, 0}}) {
      const Call call = Improve(improve, problem, start, 2);
      ASSERT_EQ(call.returned, 1);
      EXPECT_EQ(call.successors, (std::vector<int32_t>{2, 0, 1}))
          << PasteableList(start);
    }
  }
}

std::vector<SequencingShape> PropertyShapes() {
  std::vector<SequencingShape> shapes;
  for (const double precedence : {0.0, 0.05, 0.3}) {
    // dense and sparse, small and larger, few distinct costs and many
    for (const auto& [nodes, density, degree, cost] :
         std::vector<std::tuple<int32_t, double, int32_t, int32_t>>{
             {9, 0.9, 0, 3},
             {9, 0.3, 0, 100},
             {40, 0.8, 0, 1000},
             {60, 0.5, 4, 1000},
             {120, 1.0, 6, 50}}) {
      SequencingShape shape;
      shape.minimumNodes = 2;
      shape.maximumNodes = nodes;
      shape.density = density;
      shape.maximumDegree = degree;
      shape.minimumCost = -cost / 4;
      shape.maximumCost = cost;
      shape.precedenceChance = precedence;
      shapes.push_back(shape);
    }
  }
  return shapes;
}

// The starts a host passes: a valid path, links of several cycles, and
// something that is no permutation.
std::vector<std::vector<int32_t>> Starts(std::mt19937& random,
                                         const Sequencing& problem) {
  const int32_t n = problem.graph.n;
  std::vector<std::vector<int32_t>> starts;
  std::vector<int32_t> valid = ValidStart(problem);
  if (!valid.empty()) starts.push_back(valid);
  std::vector<int32_t> cycles(n);
  std::iota(cycles.begin(), cycles.end(), 0);
  std::shuffle(cycles.begin(), cycles.end(), random);
  std::vector<int32_t> permutation(n);
  for (int32_t k = 0; k < n; ++k) permutation[cycles[k]] = cycles[(k + 1) % n];
  if (n >= 4) {
    // split into two cycles
    std::swap(permutation[cycles[0]], permutation[cycles[n / 2]]);
  }
  starts.push_back(permutation);
  starts.push_back(std::vector<int32_t>(n, 0));
  return starts;
}

// Self-edges take no part: the same problem with self-edges of every cost
// added among its edges (cheapest, zero, dearest) gives exactly the same
// return and successors, with no start and with the starts a host passes.
TEST(ImproveHamiltonianPath, SelfEdgesTakeNoPart) {
  std::mt19937 random(31);
  for (const SequencingShape& shape : PropertyShapes()) {
    for (int round = 0; round < 6; ++round) {
      const Sequencing problem = DrawSequencing(random, shape);
      const int32_t n = problem.graph.n;
      Sequencing withLoops = problem;
      for (const int32_t cost : {std::numeric_limits<int32_t>::min(), 0,
                                 std::numeric_limits<int32_t>::max()}) {
        const int32_t node = Uniform(random, 0, n - 1);
        const auto at = static_cast<std::ptrdiff_t>(
            Uniform(random, 0, static_cast<int32_t>(withLoops.graph.edges.size())));
        withLoops.graph.edges.insert(withLoops.graph.edges.begin() + at,
                                     {node, node, cost});
      }
      std::vector<std::vector<int32_t>> starts = Starts(random, problem);
      starts.push_back(std::vector<int32_t>(n, -1));
      for (const std::vector<int32_t>& start : starts) {
        const Call plain =
            Improve(&ImproveHamiltonianPath, problem, start, 1);
        const Call looped =
            Improve(&ImproveHamiltonianPath, withLoops, start, 1);
        EXPECT_EQ(looped.returned, plain.returned) << Pasteable(withLoops);
        EXPECT_EQ(looped.successors, plain.successors)
            << Pasteable(withLoops) << "\nstart " << PasteableList(start);
      }
    }
  }
}

TEST(ImproveHamiltonianPath, RandomProblemsGiveValidPathsNeverWorse) {
  ImproveExport* const byName = ByName();
  ASSERT_NE(byName, nullptr) << Library().error();
  std::mt19937 random(12);
  int64_t solved = 0;
  int64_t calls = 0;
  for (const SequencingShape& shape : PropertyShapes()) {
    for (int round = 0; round < 12; ++round) {
      const Sequencing problem = DrawSequencing(random, shape);
      for (const std::vector<int32_t>& start : Starts(random, problem)) {
        int64_t startCost = 0;
        const bool startValid = PathFault(problem, start, startCost).empty();
        for (const int32_t effort : {0, 1}) {
          const Call linked =
              Improve(&ImproveHamiltonianPath, problem, start, effort);
          const Call again =
              Improve(&ImproveHamiltonianPath, problem, start, effort);
          const Call loaded = Improve(byName, problem, start, effort);
          const std::string context = Pasteable(problem) +
                                      ", start = " + PasteableList(start) +
                                      ", effort = " + std::to_string(effort);
          ++calls;
          EXPECT_EQ(again.returned, linked.returned) << context;
          EXPECT_EQ(again.successors, linked.successors) << context;
          EXPECT_EQ(loaded.returned, linked.returned) << context;
          EXPECT_EQ(loaded.successors, linked.successors) << context;
          if (startValid) {
            EXPECT_EQ(linked.returned, 1) << context;
          }
          if (linked.returned == 0) {
            EXPECT_EQ(linked.successors, start) << context;
            continue;
          }
          ++solved;
          int64_t cost = 0;
          const std::string fault = PathFault(problem, linked.successors, cost);
          ASSERT_EQ(fault, "")
              << context << "\nresult " << PasteableList(linked.successors);
          if (startValid) {
            EXPECT_LE(cost, startCost) << context;
          }
        }
      }
    }
  }
  // planted cycles make most problems solvable
  EXPECT_GT(solved, calls / 2);
}

// Sparse graphs with a planted Hamiltonian cycle and a few more edges per
// node, started as a host does from the Hamiltonian path export, which
// finds no path on most of the sparsest ones. Returns the calls that gave 0
// of `rounds` per number of extra edges; every 1 must be a valid path.
std::vector<int32_t> SparsePlantedFailures(int32_t rounds) {
  std::vector<int32_t> failures;
  for (const int32_t extra : {1, 2, 3, 5, 7}) {
    std::mt19937 random(78 + extra);
    int32_t failed = 0;
    for (int32_t round = 0; round < rounds; ++round) {
      Sequencing problem;
      problem.graph = graphopt_test::SparsePlantedCycle(
          random, Uniform(random, 50, 350), extra);
      const int32_t n = problem.graph.n;
      std::vector<int32_t> start(n, -1);
      HungarianMinimumWeightHamiltonianPath(
          n, static_cast<int32_t>(problem.graph.edges.size()),
          problem.graph.edges.data(), start.data());
      const Call call = Improve(&ImproveHamiltonianPath, problem, start,
                                GRAPHOPT_DEFAULT_EFFORT);
      if (call.returned == 0) {
        ++failed;
        continue;
      }
      int64_t cost = 0;
      EXPECT_EQ(PathFault(problem, call.successors, cost), "")
          << Pasteable(problem);
    }
    std::printf("%d extra edges per node: 0 on %d of %d graphs\n", extra,
                failed, rounds);
    failures.push_back(failed);
  }
  return failures;
}

// The forced links and the restarted search find the planted cycles of this
// family (each 0 would be a fault of the start's construction).
TEST(ImproveHamiltonianPath, SparsePlantedCyclesAreFound) {
  for (const int32_t failed : SparsePlantedFailures(16)) EXPECT_EQ(failed, 0);
}

// The failure rates over 100 graphs per number of extra edges, a longer run
// (one command line):
//   improve_path_test --gtest_also_run_disabled_tests
//       --gtest_filter='*DISABLED_SparsePlantedCycleRates'
TEST(ImproveHamiltonianPath, DISABLED_SparsePlantedCycleRates) {
  SparsePlantedFailures(100);
}

// Shapes whose successor lists the search keeps complete: every improving
// exchange that starts anywhere is then within reach.
std::vector<SequencingShape> CompleteListShapes() {
  std::vector<SequencingShape> shapes;
  for (const double precedence : {0.0, 0.1, 0.3}) {
    SequencingShape dense;
    dense.minimumNodes = 3;
    dense.maximumNodes = 11;
    dense.density = 0.8;
    dense.precedenceChance = precedence;
    shapes.push_back(dense);
    SequencingShape sparse;
    sparse.minimumNodes = 10;
    sparse.maximumNodes = 40;
    sparse.density = 0.5;
    sparse.maximumDegree = 5;
    sparse.maximumCost = 20;
    sparse.precedenceChance = precedence / 4;
    shapes.push_back(sparse);
  }
  return shapes;
}

TEST(ImproveHamiltonianPath, EffortZeroLeavesNoImprovingSegmentMove) {
  std::mt19937 random(34);
  for (const SequencingShape& shape : CompleteListShapes()) {
    for (int round = 0; round < 40; ++round) {
      const Sequencing problem = DrawSequencing(random, shape);
      const int32_t n = problem.graph.n;
      const Call call = Improve(&ImproveHamiltonianPath, problem,
                                std::vector<int32_t>(n, -1), 0);
      if (call.returned == 0) continue;
      int64_t cost = 0;
      ASSERT_EQ(PathFault(problem, call.successors, cost), "")
          << Pasteable(problem) << "\nresult "
          << PasteableList(call.successors);
      EXPECT_EQ(ImprovingSegmentMove(problem, PathOrderOf(call.successors)), "")
          << Pasteable(problem) << "\nresult "
          << PasteableList(call.successors);
    }
  }
}

// High effort on small problems, against every order: a valid path, never
// below the optimum, never above what effort 0 gives on the same problem
// (the kicks start from that local optimum and the best tour is kept), and
// still a local optimum of segment moves.
TEST(ImproveHamiltonianPath, HighEffortOnSmallProblemsAgainstAllOrders) {
  std::mt19937 random(56);
  for (const double precedence : {0.0, 0.2}) {
    for (const double density : {0.4, 1.0}) {
      SequencingShape shape;
      shape.minimumNodes = 3;
      shape.maximumNodes = 8;
      shape.density = density;
      shape.maximumCost = 1000;
      shape.precedenceChance = precedence;
      for (int round = 0; round < 50; ++round) {
        const Sequencing problem = DrawSequencing(random, shape);
        const std::optional<int64_t> best = BruteForceOptimum(problem);
        ASSERT_TRUE(best.has_value()) << Pasteable(problem);  // planted
        const std::vector<int32_t> none(problem.graph.n, -1);
        const Call low = Improve(&ImproveHamiltonianPath, problem, none, 0);
        const Call high = Improve(&ImproveHamiltonianPath, problem, none, 20);
        ASSERT_EQ(low.returned, 1) << Pasteable(problem);
        ASSERT_EQ(high.returned, 1) << Pasteable(problem);
        int64_t lowCost = 0;
        int64_t cost = 0;
        ASSERT_EQ(PathFault(problem, low.successors, lowCost), "")
            << Pasteable(problem);
        ASSERT_EQ(PathFault(problem, high.successors, cost), "")
            << Pasteable(problem);
        EXPECT_GE(cost, *best) << Pasteable(problem);
        EXPECT_LE(cost, lowCost) << Pasteable(problem);
        EXPECT_EQ(ImprovingSegmentMove(problem, PathOrderOf(high.successors)),
                  "")
            << Pasteable(problem) << "\nresult "
            << PasteableList(high.successors);
      }
    }
  }
}

}  // namespace
