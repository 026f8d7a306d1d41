// SPDX-License-Identifier: MIT
// Seeded random instances: every result is a set of links of the graph that
// forms one cycle through all nodes unless the cut budget was spent, the
// solver agrees with the plain 32-bit transcription wherever that stays in
// range, and no cost, however extreme, upsets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "budget_gadgets.h"
#include "hamiltonian_path/hamiltonian_path.h"
#include "hamiltonian_path/hamiltonian_path_state.h"
#include "invariants.h"
#include "path_instances.h"
#include "path_record.h"
#include "planted_instances.h"
#include "reference_hamiltonian_path.h"

namespace {

using graphopt::MinimumWeightHamiltonianPath;
using graphopt_test::DrawPathInstance;
using graphopt_test::Pasteable;
using graphopt_test::PathInstance;
using graphopt_test::PathInstanceShape;
using graphopt_test::PathRecord;
using graphopt_test::PathStateRecord;
using graphopt_test::RecordHamiltonianPath;
using graphopt_test::ReferenceHamiltonianPath;

// Shapes that reach every phase: sparse and dense graphs, with and without a
// planted cycle, with ties (few distinct costs) and without, with repeated,
// self- and out-of-range edges.
std::vector<PathInstanceShape> Shapes() {
  std::vector<PathInstanceShape> shapes;
  for (const double density : {0.15, 0.35, 0.7}) {
    for (const bool plant : {false, true}) {
      for (const int32_t maximumCost : {0, 3, 100}) {
        PathInstanceShape shape;
        shape.minimumNodes = 2;
        shape.maximumNodes = 14;
        shape.density = density;
        shape.plantCycle = plant;
        shape.minimumCost = maximumCost == 100 ? -50 : 0;
        shape.maximumCost = maximumCost;
        shape.duplicateChance = 0.1;
        shape.selfEdgeChance = 0.1;
        shape.outOfRangeChance = 0.05;
        shapes.push_back(shape);
      }
    }
  }
  return shapes;
}

// Checks the contract of one result; returns whether it is a solution.
bool ExpectSoundResult(const PathInstance& instance,
                       const std::vector<int32_t>& result,
                       const PathRecord& trace) {
  if (result.empty()) return false;
  const bool links = graphopt::IsPerfectMatchingOverEdges(
      instance.n, instance.edges, graphopt::SelfEdges::kIgnore, result);
  EXPECT_TRUE(links) << "not one successor per node over edges of the graph: "
                     << Pasteable(instance);
  if (!links) return false;
  if (!graphopt::FormsOneCycle(result)) {
    EXPECT_GE(trace.cycleBreakCount, trace.cycleBreakBudget)
        << "several cycles although the cut budget was not spent: "
        << Pasteable(instance);
  }
  return true;
}

TEST(HamiltonianPathRandom, ResultsAreLinksOfTheGraphAndOneCycle) {
  std::mt19937 random(20261222);
  int32_t plantedSolved = 0;
  int32_t planted = 0;
  for (const PathInstanceShape& shape : Shapes()) {
    for (int32_t round = 0; round < 300; ++round) {
      const PathInstance instance = DrawPathInstance(random, shape);
      PathRecord trace;
      const std::vector<int32_t> result =
          RecordHamiltonianPath(instance.n, instance.edges, trace);
      const bool solved = ExpectSoundResult(instance, result, trace);
      if (shape.plantCycle) {
        ++planted;
        plantedSolved += solved ? 1 : 0;
      }
      // the same input gives the same answer again
      ASSERT_EQ(MinimumWeightHamiltonianPath(instance.n, instance.edges),
                result)
          << Pasteable(instance);
    }
  }
  // a solver that gives up on everything would pass the checks above
  EXPECT_GT(plantedSolved, planted * 3 / 4);
}

void ExpectSameState(const PathStateRecord& solver,
                     const PathStateRecord& reference) {
  EXPECT_EQ(solver.graph, reference.graph);
  EXPECT_EQ(solver.leftPotential, reference.leftPotential);
  EXPECT_EQ(solver.rightPotential, reference.rightPotential);
  EXPECT_EQ(solver.tightEdgeCount, reference.tightEdgeCount);
  EXPECT_EQ(solver.leftMatchedTo, reference.leftMatchedTo);
  EXPECT_EQ(solver.pathStart, reference.pathStart);
  EXPECT_EQ(solver.pathPosition, reference.pathPosition);
  EXPECT_EQ(solver.currentMatchingCardinality,
            reference.currentMatchingCardinality);
}

// Solves `instance` with both and compares everything they report. Returns
// false when the transcription leaves the int32 range (nothing compared).
bool ExpectSameAsReference(const PathInstance& instance) {
  PathRecord expected;
  std::vector<int32_t> expectedResult;
  try {
    expectedResult =
        ReferenceHamiltonianPath(instance.n, instance.edges, &expected);
  } catch (const std::overflow_error&) {
    return false;
  } catch (const std::logic_error& error) {
    ADD_FAILURE() << "the transcription's check " << error.what()
                  << " failed: " << Pasteable(instance);
    return true;
  }
  PathRecord actual;
  const std::vector<int32_t> result =
      RecordHamiltonianPath(instance.n, instance.edges, actual);
  SCOPED_TRACE(Pasteable(instance));
  EXPECT_EQ(result, expectedResult);
  {
    SCOPED_TRACE("after the greedy matching");
    ExpectSameState(actual.greedy, expected.greedy);
  }
  {
    SCOPED_TRACE("at the end");
    ExpectSameState(actual.final, expected.final);
  }
  EXPECT_EQ(actual.startingLeftNodes, expected.startingLeftNodes);
  EXPECT_EQ(actual.attemptCount, expected.attemptCount);
  EXPECT_EQ(actual.failedAttemptCount, expected.failedAttemptCount);
  EXPECT_EQ(actual.dualStepCount, expected.dualStepCount);
  EXPECT_EQ(actual.cycleBreakCount, expected.cycleBreakCount);
  EXPECT_EQ(actual.recentlyCutPredecessors, expected.recentlyCutPredecessors);
  EXPECT_EQ(actual.possibleStartingLeftNodes,
            expected.possibleStartingLeftNodes);
  return true;
}

TEST(HamiltonianPathRandom, AgreesWithTheTranscriptionStepByStep) {
  std::mt19937 random(7);
  int32_t withAttempts = 0;
  for (const PathInstanceShape& shape : Shapes()) {
    for (int32_t round = 0; round < 200; ++round) {
      const PathInstance instance = DrawPathInstance(random, shape);
      ASSERT_TRUE(ExpectSameAsReference(instance)) << Pasteable(instance);
      PathRecord trace;
      RecordHamiltonianPath(instance.n, instance.edges, trace);
      withAttempts += trace.attemptCount > 0 ? 1 : 0;
      if (testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(withAttempts, 500);
}

// Larger graphs: longer alternating paths, more cuts and rotations, and
// more than 8 untried candidates, of which only the first 8 compete.
TEST(HamiltonianPathRandom, AgreesWithTheTranscriptionOnLargerGraphs) {
  std::mt19937 random(11);
  for (int32_t round = 0; round < 400; ++round) {
    PathInstanceShape shape;
    shape.minimumNodes = 40;
    shape.maximumNodes = 150;
    shape.density = std::uniform_real_distribution<double>(0.03, 0.15)(random);
    shape.plantCycle = round % 4 != 0;
    shape.maximumCost = round % 2 == 0 ? 3 : 1000;
    shape.selfEdgeChance = 0.05;
    const PathInstance instance = DrawPathInstance(random, shape);
    ASSERT_TRUE(ExpectSameAsReference(instance)) << Pasteable(instance);
    if (testing::Test::HasFailure()) return;
  }
}

// The solver relabels only the partial paths an augmentation changed and
// looks for cycles only among them; the transcription relabels everything
// after every augmentation. They part most on large graphs (many
// augmentations, each touching a small part), along long partial paths that
// augmentations splice in the middle, and over the thousands of cuts of a
// spent budget.
TEST(HamiltonianPathRandom, AgreesWithTheTranscriptionOnLargeGraphs) {
  for (const auto& [n, seed] : {std::pair{1000, 1u}, std::pair{2500, 2u}}) {
    const PathInstance instance =
        graphopt_test::PlantedCycleInstance(n, 8.0 / n, 1000, seed);
    ASSERT_TRUE(ExpectSameAsReference(instance)) << "n = " << n;
    if (testing::Test::HasFailure()) return;
  }
}

TEST(HamiltonianPathRandom, AgreesWithTheTranscriptionAlongLongChains) {
  // the chain 0 -> 1 -> ... -> n - 1, which the greedy matching follows
  // where its arcs are the cheapest, at cost 0 or 1, and random arcs of cost 0
  // to 3 that make the searches splice it; LAST_NODE leaves only by those
  std::mt19937 random(23);
  int32_t attempts = 0;
  int64_t cuts = 0;
  for (const int32_t n : {300, 800, 1500}) {
    for (int32_t round = 0; round < 3; ++round) {
      PathInstance instance{n, {}};
      std::uniform_int_distribution<int32_t> node(0, n - 1);
      std::uniform_int_distribution<int32_t> cost(0, 3);
      for (int32_t i = 0; i + 1 < n; ++i) {
        instance.edges.push_back({i, i + 1, cost(random) / 2});
      }
      for (int32_t k = 0; k < 2 * n; ++k) {
        const int32_t i = node(random);
        const int32_t j = node(random);
        if (i != j) instance.edges.push_back({i, j, cost(random)});
      }
      std::shuffle(instance.edges.begin(), instance.edges.end(), random);
      ASSERT_TRUE(ExpectSameAsReference(instance)) << "n = " << n;
      PathRecord trace;
      RecordHamiltonianPath(instance.n, instance.edges, trace);
      attempts += trace.attemptCount;
      cuts += trace.cycleBreakCount;
      if (testing::Test::HasFailure()) return;
    }
  }
  // the searches did splice the chains
  EXPECT_GT(attempts, 500);
  EXPECT_GT(cuts, 50);
}

TEST(HamiltonianPathRandom, AgreesWithTheTranscriptionWhenTheBudgetIsSpent) {
  for (const int32_t copies : {1, 4, 30, 100}) {
    const PathInstance instance = graphopt_test::CutBudgetGadgets(copies);
    ASSERT_TRUE(ExpectSameAsReference(instance)) << copies << " copies";
    PathRecord trace;
    const std::vector<int32_t> result =
        RecordHamiltonianPath(instance.n, instance.edges, trace);
    EXPECT_GE(trace.cycleBreakCount, trace.cycleBreakBudget)
        << copies << " copies";
    ExpectSoundResult(instance, result, trace);
    if (testing::Test::HasFailure()) return;
  }
  // the same gadgets with some costs moved by one: some spend the budget,
  // some do not
  std::mt19937 random(29);
  for (int32_t round = 0; round < 40; ++round) {
    PathInstance instance = graphopt_test::CutBudgetGadgets(10);
    for (Edge& edge : instance.edges) {
      if (std::bernoulli_distribution(0.05)(random)) {
        edge.cost += std::bernoulli_distribution(0.5)(random) ? 1 : -1;
      }
    }
    ASSERT_TRUE(ExpectSameAsReference(instance)) << Pasteable(instance);
    if (testing::Test::HasFailure()) return;
  }
}

// Whether pathStart and pathPosition are what a relabelling from scratch
// gives: the start and position of every node on a partial path, and no
// pathStart with the position of `positionBefore` (the values before the
// attempt) for the nodes of cycles that avoid LAST_NODE.
bool LabelledAsFromScratch(const graphopt::HamiltonianPathState& state,
                           const std::vector<int32_t>& positionBefore) {
  const int32_t n = state.n;
  std::vector<int32_t> pathStart(n, graphopt::UNMATCHED);
  std::vector<int32_t> pathPosition = positionBefore;
  for (int32_t k = 0; k < n; ++k) {
    if (k != state.LAST_NODE &&
        state.rightMatchedTo[k] != graphopt::UNMATCHED) {
      continue;
    }
    int32_t x = k;
    int32_t p = 0;
    do {
      pathStart[x] = k;
      pathPosition[x] = p++;
      x = state.leftMatchedTo[x];
    } while (x != graphopt::UNMATCHED && x != state.LAST_NODE);
  }
  return state.pathStart == pathStart && state.pathPosition == pathPosition;
}

// The partial paths after every attempt, read against a relabelling from
// scratch, on inputs of every kind above.
TEST(HamiltonianPathRandom, PartialPathsAfterEveryAttemptAsFromScratch) {
  std::vector<PathInstance> instances;
  std::mt19937 random(31);
  for (const PathInstanceShape& shape : Shapes()) {
    for (int32_t round = 0; round < 40; ++round) {
      instances.push_back(DrawPathInstance(random, shape));
    }
  }
  instances.push_back(
      graphopt_test::PlantedCycleInstance(1000, 0.008, 1000, 3));
  for (const int32_t copies : {4, 30, 100}) {
    instances.push_back(graphopt_test::CutBudgetGadgets(copies));
  }
  int64_t attempts = 0;
  for (const PathInstance& instance : instances) {
    graphopt::HamiltonianPathState state;
    if (!graphopt::StartHamiltonianPath(instance.n, instance.edges, state) ||
        state.currentMatchingCardinality == instance.n) {
      continue;
    }
    ASSERT_TRUE(LabelledAsFromScratch(state, state.pathPosition))
        << "after the greedy matching: " << Pasteable(instance);
    graphopt::EnterMainLoop(state);
    while (state.currentMatchingCardinality < instance.n) {
      const std::vector<int32_t> positionBefore = state.pathPosition;
      const graphopt::AttemptOutcome outcome = graphopt::RunAttempt(state);
      if (outcome == graphopt::AttemptOutcome::kNoUntriedCandidate) break;
      ++attempts;
      ASSERT_TRUE(LabelledAsFromScratch(state, positionBefore))
          << "after attempt " << state.attemptCount << ": "
          << Pasteable(instance);
    }
  }
  EXPECT_GT(attempts, 10000);
}

// Costs spread over most of the int32 range: the solver's 64-bit arithmetic
// must give what the 32-bit algorithm gives wherever that one stays in range
// (including its starting slack INFINITE_COST, which an entry of huge reduced
// cost cannot beat), and sound results elsewhere.
TEST(HamiltonianPathRandom, HugeCostsAgreeWhereThe32BitRunStaysInRange) {
  std::mt19937 random(13);
  int32_t compared = 0;
  for (int32_t round = 0; round < 3000; ++round) {
    PathInstanceShape shape;
    shape.minimumNodes = 2;
    shape.maximumNodes = 10;
    shape.density = 0.4;
    shape.plantCycle = round % 2 == 0;
    const int32_t spread = round % 3 == 0 ? (1 << 30) : (1 << 29);
    shape.minimumCost = round % 5 == 0 ? -spread : 0;
    shape.maximumCost = std::numeric_limits<int32_t>::max() - (round % 7);
    if (round % 4 == 1) shape.maximumCost = spread;
    const PathInstance instance = DrawPathInstance(random, shape);
    if (ExpectSameAsReference(instance)) ++compared;
    PathRecord trace;
    const std::vector<int32_t> result =
        RecordHamiltonianPath(instance.n, instance.edges, trace);
    ExpectSoundResult(instance, result, trace);
    if (testing::Test::HasFailure()) return;
  }
  EXPECT_GT(compared, 1000);
}

// The int32 extremes everywhere: nothing overflows, no check fires, and a
// result is still a set of links of the graph.
TEST(HamiltonianPathRandom, ExtremeCostsGiveSoundResults) {
  std::mt19937 random(17);
  const int32_t kCosts[] = {std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::min() + 1,
                            -1,
                            0,
                            1,
                            std::numeric_limits<int32_t>::max() - 1,
                            std::numeric_limits<int32_t>::max()};
  int32_t solved = 0;
  for (int32_t round = 0; round < 3000; ++round) {
    PathInstanceShape shape;
    shape.maximumNodes = round % 10 == 0 ? 60 : 12;
    shape.density = 0.3;
    shape.plantCycle = round % 2 == 0;
    shape.selfEdgeChance = 0.2;
    shape.duplicateChance = 0.2;
    PathInstance instance = DrawPathInstance(random, shape);
    for (Edge& edge : instance.edges) {
      edge.cost = kCosts[std::uniform_int_distribution<int>(0, 6)(random)];
    }
    PathRecord trace;
    const std::vector<int32_t> result =
        RecordHamiltonianPath(instance.n, instance.edges, trace);
    solved += ExpectSoundResult(instance, result, trace) ? 1 : 0;
    if (testing::Test::HasFailure()) return;
  }
  EXPECT_GT(solved, 500);
}

}  // namespace
