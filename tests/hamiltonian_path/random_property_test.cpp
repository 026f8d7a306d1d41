// SPDX-License-Identifier: MIT
// Seeded random instances: every result is a set of links of the graph that
// forms one cycle through all nodes unless the cut budget was spent, the
// solver agrees with the plain 32-bit transcription wherever that stays in
// range, and no cost, however extreme, upsets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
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

// What one instance gave: the solver's result and trace, and whether the
// transcription stayed in the int32 range, so that they could be compared.
struct Comparison {
  bool compared = false;
  std::vector<int32_t> result;
  PathRecord trace;
};

// Solves `instance` with both and compares everything they report; nothing
// is compared when the transcription leaves the int32 range.
Comparison CompareWithReference(const PathInstance& instance) {
  Comparison comparison;
  comparison.result =
      RecordHamiltonianPath(instance.n, instance.edges, comparison.trace);
  PathRecord expected;
  std::vector<int32_t> expectedResult;
  try {
    expectedResult =
        ReferenceHamiltonianPath(instance.n, instance.edges, &expected);
  } catch (const std::overflow_error&) {
    return comparison;
  } catch (const std::logic_error& error) {
    ADD_FAILURE() << "the transcription's check " << error.what()
                  << " failed: " << Pasteable(instance);
    comparison.compared = true;
    return comparison;
  }
  comparison.compared = true;
  const PathRecord& actual = comparison.trace;
  SCOPED_TRACE(Pasteable(instance));
  EXPECT_EQ(comparison.result, expectedResult);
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
  return comparison;
}

// Every shape of Shapes(), 200 instances each: small graphs that reach every
// phase.
std::vector<PathInstance> SmallGraphsOfEveryShape() {
  std::mt19937 random(7);
  std::vector<PathInstance> instances;
  for (const PathInstanceShape& shape : Shapes()) {
    for (int32_t round = 0; round < 200; ++round) {
      instances.push_back(DrawPathInstance(random, shape));
    }
  }
  return instances;
}

// Larger graphs: longer alternating paths, more cuts and rotations, and
// more than 8 untried candidates, of which only the first 8 compete.
std::vector<PathInstance> LargerGraphs() {
  std::mt19937 random(11);
  std::vector<PathInstance> instances;
  for (int32_t round = 0; round < 400; ++round) {
    PathInstanceShape shape;
    shape.minimumNodes = 40;
    shape.maximumNodes = 150;
    shape.density = std::uniform_real_distribution<double>(0.03, 0.15)(random);
    shape.plantCycle = round % 4 != 0;
    shape.maximumCost = round % 2 == 0 ? 3 : 1000;
    shape.selfEdgeChance = 0.05;
    instances.push_back(DrawPathInstance(random, shape));
  }
  return instances;
}

// The solver relabels only the partial paths an augmentation changed and
// looks for cycles only among them; the transcription relabels everything
// after every augmentation. They part most on large graphs (many
// augmentations, each touching a small part), along long partial paths that
// augmentations splice in the middle (LongChains), and over the thousands of
// cuts of a spent budget (the gadgets).
std::vector<PathInstance> LargeGraphs() {
  std::vector<PathInstance> instances;
  for (const auto& [n, seed] : {std::pair{1000, 1u}, std::pair{2500, 2u}}) {
    instances.push_back(
        graphopt_test::PlantedCycleInstance(n, 8.0 / n, 1000, seed));
  }
  return instances;
}

// The chain 0 -> 1 -> ... -> n - 1, which the greedy matching follows where
// its arcs are the cheapest, at cost 0 or 1, and random arcs of cost 0 to 3
// that make the searches splice it; LAST_NODE leaves only by those.
std::vector<PathInstance> LongChains() {
  std::mt19937 random(23);
  std::vector<PathInstance> instances;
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
      instances.push_back(std::move(instance));
    }
  }
  return instances;
}

// Copies of the gadget that spends the cut budget.
std::vector<PathInstance> BudgetSpendingGadgets() {
  std::vector<PathInstance> instances;
  for (const int32_t copies : {1, 4, 30, 100}) {
    instances.push_back(graphopt_test::CutBudgetGadgets(copies));
  }
  return instances;
}

// The same gadgets with some costs moved by one: some spend the budget, some
// do not.
std::vector<PathInstance> GadgetsWithCostsMovedByOne() {
  std::mt19937 random(29);
  std::vector<PathInstance> instances;
  for (int32_t round = 0; round < 40; ++round) {
    PathInstance instance = graphopt_test::CutBudgetGadgets(10);
    for (Edge& edge : instance.edges) {
      if (std::bernoulli_distribution(0.05)(random)) {
        edge.cost += std::bernoulli_distribution(0.5)(random) ? 1 : -1;
      }
    }
    instances.push_back(std::move(instance));
  }
  return instances;
}

// Costs spread over most of the int32 range: the solver's 64-bit arithmetic
// must give what the 32-bit algorithm gives wherever that one stays in range
// (including its starting slack INFINITE_COST, which an entry of huge reduced
// cost cannot beat), and sound results elsewhere.
std::vector<PathInstance> HugeCosts() {
  std::mt19937 random(13);
  std::vector<PathInstance> instances;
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
    instances.push_back(DrawPathInstance(random, shape));
  }
  return instances;
}

// A family of seeded instances that the solver and the transcription both
// solve, and what the family must show besides their agreement, so that a
// family that no longer reaches the phases it was made for fails.
struct TranscriptionFamily {
  const char* name;
  std::vector<PathInstance> (*draw)();
  // whether the transcription may leave the int32 range, and then how many
  // instances it must stay in range for; the others are only checked for
  // a sound result
  bool mayLeaveInt32Range = false;
  int32_t minimumCompared = 0;
  int32_t minimumWithAttempts = 0;  // instances with at least one attempt
  int64_t minimumAttempts = 0;      // attempts over the family
  int64_t minimumCuts = 0;          // cuts over the family
  bool spendsTheBudget = false;     // every instance spends the cut budget
};

const TranscriptionFamily kTranscriptionFamilies[] = {
    {.name = "SmallGraphsOfEveryShape",
     .draw = SmallGraphsOfEveryShape,
     .minimumWithAttempts = 501},
    {.name = "LargerGraphs", .draw = LargerGraphs},
    {.name = "LargeGraphs", .draw = LargeGraphs},
    // the searches do splice the chains
    {.name = "LongChains",
     .draw = LongChains,
     .minimumAttempts = 501,
     .minimumCuts = 51},
    {.name = "BudgetSpendingGadgets",
     .draw = BudgetSpendingGadgets,
     .spendsTheBudget = true},
    {.name = "GadgetsWithCostsMovedByOne", .draw = GadgetsWithCostsMovedByOne},
    {.name = "HugeCosts",
     .draw = HugeCosts,
     .mayLeaveInt32Range = true,
     .minimumCompared = 1001},
};

class AgreesWithTheTranscription
    : public testing::TestWithParam<TranscriptionFamily> {};

TEST_P(AgreesWithTheTranscription, OnEveryInstanceOfTheFamily) {
  const TranscriptionFamily& family = GetParam();
  int32_t compared = 0;
  int32_t withAttempts = 0;
  int64_t attempts = 0;
  int64_t cuts = 0;
  const std::vector<PathInstance> instances = family.draw();
  for (std::size_t k = 0; k < instances.size(); ++k) {
    const PathInstance& instance = instances[k];
    SCOPED_TRACE(testing::Message()
                 << "instance " << k << ", n = " << instance.n);
    const Comparison comparison = CompareWithReference(instance);
    if (!family.mayLeaveInt32Range) {
      ASSERT_TRUE(comparison.compared)
          << "the transcription left the int32 range: " << Pasteable(instance);
    }
    compared += comparison.compared ? 1 : 0;
    const PathRecord& trace = comparison.trace;
    withAttempts += trace.attemptCount > 0 ? 1 : 0;
    attempts += trace.attemptCount;
    cuts += trace.cycleBreakCount;
    ExpectSoundResult(instance, comparison.result, trace);
    if (family.spendsTheBudget) {
      EXPECT_GE(trace.cycleBreakCount, trace.cycleBreakBudget);
    }
    if (testing::Test::HasFailure()) return;
  }
  EXPECT_GE(compared, family.minimumCompared);
  EXPECT_GE(withAttempts, family.minimumWithAttempts);
  EXPECT_GE(attempts, family.minimumAttempts);
  EXPECT_GE(cuts, family.minimumCuts);
}

INSTANTIATE_TEST_SUITE_P(
    HamiltonianPathRandom, AgreesWithTheTranscription,
    testing::ValuesIn(kTranscriptionFamilies),
    [](const testing::TestParamInfo<TranscriptionFamily>& test) {
      return std::string(test.param.name);
    });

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
