// SPDX-License-Identifier: MIT
// Small cases worked by hand that pin down the initial potentials, the tight
// prefixes, the greedy matching with its partial paths, the attempts and the
// cuts they lead to.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "hamiltonian_path/hamiltonian_path.h"
#include "path_instances.h"
#include "path_record.h"

namespace {

using graphopt::MinimumWeightHamiltonianPath;
using graphopt::UNMATCHED;
using graphopt_test::FOUR_NODE_PATH_RUN;
using graphopt_test::FOUR_NODE_PATH_SUCCESSORS;
using graphopt_test::Pasteable;
using graphopt_test::PathInstance;
using graphopt_test::PathRecord;
using graphopt_test::RecordHamiltonianPath;

struct WorkedExample {
  const char* name;
  int32_t n;
  std::vector<Edge> edges;
  std::vector<int32_t> result;
  // the state after the greedy matching
  std::vector<int64_t> leftPotential;
  std::vector<int64_t> rightPotential;
  std::vector<int32_t> tightEdgeCount;
  std::vector<int32_t> greedyLinks;
  std::vector<int32_t> pathStart;
  std::vector<int32_t> pathPosition;
  // the course of the call
  int32_t attemptCount;
  int64_t cycleBreakCount;
};

// test listings show the case's name, not its bytes
void PrintTo(const WorkedExample& value, std::ostream* out) {
  *out << value.name;
}

constexpr int32_t U = UNMATCHED;

const WorkedExample kExamples[] = {
    // every entry tight; the last greedy link 2 -> 0 closes the cycle
    // through LAST_NODE and relabels 0 and 1 as the continuation of 2
    {"CycleClosesThroughLastNode",
     3,
     {{0, 1, 0}, {1, 2, 0}, {2, 0, 0}},
     {1, 2, 0},
     {0, 0, 0},
     {0, 0, 0},
     {1, 1, 1},
     {1, 2, 0},
     {2, 2, 2},
     {1, 2, 0},
     0,
     0},
    // left node 1's first tight candidate, node 0, is free but begins 1's
    // own partial path: refused, 1 -> 2 taken instead
    {"OwnPathStartRefused",
     3,
     {{0, 1, 0}, {0, 2, 1}, {1, 0, 0}, {1, 2, 1}, {2, 0, 0}},
     {1, 2, 0},
     {0, 0, 0},
     {0, 0, 1},
     {2, 2, 1},
     {1, 2, 0},
     {2, 2, 2},
     {1, 2, 0},
     0,
     0},
    // the path 0, 1 with the closing link 1 -> 0
    {"TwoNodes",
     2,
     {{0, 1, 7}, {1, 0, 3}},
     {1, 0},
     {7, 3},
     {0, 0},
     {1, 1},
     {1, 0},
     {1, 1},
     {1, 0},
     0,
     0},
    // records with an end outside 0 .. n-1 touch no potential
    {"OutOfRangeEdgesIgnored",
     2,
     {{0, 1, 1}, {0, 2, -100}, {-1, 1, -100}, {1, 0, 1}, {1, 5, -50}},
     {1, 0},
     {1, 1},
     {0, 0},
     {1, 1},
     {1, 0},
     {1, 1},
     {1, 0},
     0,
     0},
    // the self-edge 1 -> 1 lowers rightPotential[1] to -5, so 0 -> 1 is not
    // tight and 0 stays unmatched; one attempt with one dual step of 5
    // links it
    {"SelfEdgeLowersRightPotential",
     3,
     {{0, 1, 0}, {1, 2, 0}, {2, 0, 0}, {1, 1, -5}},
     {1, 2, 0},
     {0, 0, 0},
     {0, -5, 0},
     {0, 1, 1},
     {U, 2, 0},
     {2, 1, 2},
     {1, 0, 0},
     1,
     0},
    // the greedy matching leaves only 3 -> 0, which would close the cycle
    // 0, 1, 2, 3; positions continue along the joined chain 0, 1, 2, 3 and
    // 5, 4. The one candidate fails, and then no untried one is left.
    {"SixNodesOnlyCandidateFails",
     6,
     {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 0, 0}, {4, 5, 0}, {5, 4, 0}},
     {},
     {0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0},
     {1, 1, 1, 1, 1, 1},
     {1, 2, 3, U, 5, 4},
     {0, 0, 0, 0, 5, 5},
     {0, 1, 2, 3, 1, 0},
     1,
     0},
    // two attempts from node 2 with a cut of the cycle 0 -> 2 -> 0 between
    // them (see FourNodeRunCutsOnceAndSucceeds for the details)
    {"FourNodeRun",
     FOUR_NODE_PATH_RUN.n,
     FOUR_NODE_PATH_RUN.edges,
     FOUR_NODE_PATH_SUCCESSORS,
     {2, 1, 0, 4},
     {2, 0, 0, 0},
     {1, 2, 1, 1},
     {2, 0, U, 1},
     {3, 3, 3, 3},
     {2, 1, 3, 0},
     2,
     1},
};

class WorkedExampleTest : public testing::TestWithParam<WorkedExample> {};

TEST_P(WorkedExampleTest, GreedyStateAndResult) {
  const WorkedExample& example = GetParam();
  SCOPED_TRACE(Pasteable(PathInstance{example.n, example.edges}));
  PathRecord trace;
  const std::vector<int32_t> result =
      RecordHamiltonianPath(example.n, example.edges, trace);
  EXPECT_EQ(result, example.result);
  EXPECT_EQ(MinimumWeightHamiltonianPath(example.n, example.edges), result);
  EXPECT_EQ(trace.greedy.leftPotential, example.leftPotential);
  EXPECT_EQ(trace.greedy.rightPotential, example.rightPotential);
  EXPECT_EQ(trace.greedy.tightEdgeCount, example.tightEdgeCount);
  EXPECT_EQ(trace.greedy.leftMatchedTo, example.greedyLinks);
  EXPECT_EQ(trace.greedy.pathStart, example.pathStart);
  EXPECT_EQ(trace.greedy.pathPosition, example.pathPosition);
  EXPECT_EQ(trace.attemptCount, example.attemptCount);
  EXPECT_EQ(trace.cycleBreakCount, example.cycleBreakCount);
}

INSTANTIATE_TEST_SUITE_P(HamiltonianPath, WorkedExampleTest,
                         testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<WorkedExample>& test) {
                           return std::string(test.param.name);
                         });

// The tight-prefix pass keeps the tight entries in order at the front and
// leaves the others in the order its exchanges make: N1, T1, N2, T2 becomes
// T1, T2, N2, N1.
TEST(HamiltonianPathGreedy, TightPrefixExchangeOrder) {
  // list 0 is (1, 9) (2, 4) (3, 7) (4, 4) with leftPotential 4; the edges
  // 2 -> 1 and 2 -> 3 of cost 0 keep the right potentials of 1 and 3 at 0
  const std::vector<Edge> edges = {{0, 1, 9}, {0, 2, 4}, {0, 3, 7}, {0, 4, 4},
                                   {1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {2, 3, 0},
                                   {4, 0, 0}, {1, 4, 0}};
  PathRecord trace;
  RecordHamiltonianPath(5, edges, trace);
  const std::vector<graphopt::Entry> expected = {
      {2, 4}, {4, 4}, {3, 7}, {1, 9}};
  EXPECT_EQ(trace.greedy.graph[0], expected);
  EXPECT_EQ(trace.greedy.tightEdgeCount[0], 2);
}

// The run through every phase: attempt 1 from node 2 skips its
// cycle-closing entry to 1, makes a dual step of 1 at right node 0 that
// promotes (0, 3), and reaches the free right node 3 from node 1. The flip
// leaves the cycles 0 -> 2 -> 0 and 1 -> 3 -> 1; the cut undoes 2 -> 0 and
// node 0 remembers 2. Attempt 2 from node 2 again reaches right node 1 over
// its entry of reduced cost -1, makes a dual step of 1 at right node 3 and
// ends at the free right node 0.
TEST(HamiltonianPathWorkedRun, FourNodeRunCutsOnceAndSucceeds) {
  PathRecord trace;
  const std::vector<int32_t> result = RecordHamiltonianPath(
      FOUR_NODE_PATH_RUN.n, FOUR_NODE_PATH_RUN.edges, trace);
  EXPECT_EQ(result, FOUR_NODE_PATH_SUCCESSORS);

  const std::vector<graphopt::Entry> greedyList2 = {{1, 0}, {0, 3}, {3, 2}};
  EXPECT_EQ(trace.greedy.graph[2], greedyList2);
  EXPECT_EQ(trace.greedy.tightEdgeCount[2], 1);

  EXPECT_EQ(trace.startingLeftNodes, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(trace.failedAttemptCount, 0);
  EXPECT_EQ(trace.dualStepCount, 2);
  EXPECT_EQ(trace.cycleBreakCount, 1);
  const std::vector<int32_t> slotsOfNode0(
      trace.recentlyCutPredecessors.begin(),
      trace.recentlyCutPredecessors.begin() + 4);
  EXPECT_EQ(slotsOfNode0, (std::vector<int32_t>{2, U, U, U}));
  EXPECT_TRUE(std::all_of(trace.recentlyCutPredecessors.begin() + 4,
                          trace.recentlyCutPredecessors.end(),
                          [](int32_t slot) { return slot == U; }));

  // attempt 1 raised node 2 by 1; attempt 2 raised nodes 2 and 3 by 1 and
  // lowered node 3's partner, right node 1
  EXPECT_EQ(trace.final.leftPotential, (std::vector<int64_t>{2, 1, 2, 5}));
  EXPECT_EQ(trace.final.rightPotential, (std::vector<int64_t>{2, -1, 0, 0}));
  EXPECT_EQ(trace.final.tightEdgeCount, (std::vector<int32_t>{1, 2, 3, 1}));
  EXPECT_EQ(trace.final.pathStart, (std::vector<int32_t>{3, 3, 3, 3}));
  EXPECT_EQ(trace.final.pathPosition, (std::vector<int32_t>{2, 1, 3, 0}));
  EXPECT_TRUE(trace.possibleStartingLeftNodes.empty());
}

// The only candidate's only entry is cycle-closing: no slack is recorded,
// the dual step finds no way out, and the second attempt has no untried
// candidate left.
TEST(HamiltonianPathWorkedRun, SixNodesFailWithoutSlack) {
  const std::vector<Edge> edges = {{0, 1, 0}, {1, 2, 0}, {2, 3, 0},
                                   {3, 0, 0}, {4, 5, 0}, {5, 4, 0}};
  PathRecord trace;
  EXPECT_TRUE(RecordHamiltonianPath(6, edges, trace).empty());
  EXPECT_EQ(trace.greedy.currentMatchingCardinality, 5);
  EXPECT_EQ(trace.startingLeftNodes, (std::vector<int32_t>{3}));
  EXPECT_EQ(trace.failedAttemptCount, 1);
  EXPECT_EQ(trace.dualStepCount, 1);
  EXPECT_EQ(trace.possibleStartingLeftNodes, (std::vector<int32_t>{3}));
}

// Worked by hand through three attempts. The greedy matching links 0 -> 1
// and 1 -> 2 and leaves 2 and 3 without successor. Attempt 1 from 2: its
// tight entry to 1 is cycle-closing, its entry back to 0, the first node of
// its own partial path, is parked in the prefix; no slack, so it fails and 2
// goes to the back. Attempt 2 from 3 (the one untried candidate) reaches 2,
// queues 1, records slacks 5 (right node 0) and 2 (right node 3) from 1, and
// one dual step of 2 promotes 1's entry (3, 2) and ends at the free right
// node 3: links 1 -> 3 and 3 -> 2. Attempt 3 from 2: the paths have changed,
// so the entry to 1 (reduced cost 0) grows the tree, the parked entry to 0
// is now stale (reduced cost 1) and is demoted, recorded and, after a dual
// step of 1, promoted again; it ends the path.
TEST(HamiltonianPathWorkedRun, ParkedEntryIsUsedOnceThePathsChange) {
  // the self-edge 0 -> 0 keeps rightPotential[0] at 0
  const std::vector<Edge> edges = {{0, 1, 0},  {0, 3, 0}, {1, 0, 5},
                                   {1, 2, 0},  {1, 3, 2}, {2, 0, 0},
                                   {2, 1, -1}, {3, 2, 0}, {0, 0, 0}};
  PathRecord trace;
  const std::vector<int32_t> result = RecordHamiltonianPath(4, edges, trace);
  EXPECT_EQ(result, (std::vector<int32_t>{1, 3, 0, 2}));
  EXPECT_EQ(trace.greedy.leftPotential, (std::vector<int64_t>{0, 0, -1, 0}));
  EXPECT_EQ(trace.greedy.rightPotential, (std::vector<int64_t>{0, 0, 0, 0}));
  EXPECT_EQ(trace.greedy.tightEdgeCount, (std::vector<int32_t>{2, 1, 1, 1}));
  EXPECT_EQ(trace.greedy.leftMatchedTo, (std::vector<int32_t>{1, 2, U, U}));
  EXPECT_EQ(trace.greedy.pathStart, (std::vector<int32_t>{0, 0, 0, 3}));
  EXPECT_EQ(trace.greedy.pathPosition, (std::vector<int32_t>{0, 1, 2, 0}));

  EXPECT_EQ(trace.startingLeftNodes, (std::vector<int32_t>{2, 3, 2}));
  EXPECT_EQ(trace.failedAttemptCount, 1);
  EXPECT_EQ(trace.dualStepCount, 3);
  EXPECT_EQ(trace.cycleBreakCount, 0);
  EXPECT_EQ(trace.final.leftPotential, (std::vector<int64_t>{1, 3, 0, 3}));
  EXPECT_EQ(trace.final.rightPotential, (std::vector<int64_t>{0, -1, -3, -1}));
  EXPECT_EQ(trace.final.tightEdgeCount, (std::vector<int32_t>{2, 2, 2, 1}));
  const std::vector<graphopt::Entry> list1 = {{2, 0}, {3, 2}, {0, 5}};
  const std::vector<graphopt::Entry> list2 = {{1, -1}, {0, 0}};
  EXPECT_EQ(trace.final.graph[1], list1);
  EXPECT_EQ(trace.final.graph[2], list2);
  EXPECT_EQ(trace.final.pathStart, (std::vector<int32_t>{3, 3, 3, 3}));
  EXPECT_EQ(trace.final.pathPosition, (std::vector<int32_t>{2, 3, 1, 0}));
}

// Found by a seeded search: the cuts keep rebuilding cycles until the budget
// of 32 * 6 = 192 cuts is spent; the next complete matching holds the cycle
// 0 -> 3 -> 4 -> 0 beside the one through LAST_NODE and is returned as it
// is, its nodes left without pathStart.
TEST(HamiltonianPathWorkedRun, BudgetSpentReturnsSeveralCycles) {
  const std::vector<Edge> edges = {
      {1, 2, 10}, {4, 3, 12}, {0, 5, 12}, {3, 2, 3},  {1, 4, 8},  {5, 4, 10},
      {3, 4, 2},  {1, 5, 6},  {0, 1, 13}, {3, 0, 15}, {4, 2, 20}, {0, 2, 20},
      {5, 2, 5},  {5, 3, 12}, {2, 5, 16}, {0, 3, 1},  {2, 1, 2},  {5, 1, 6},
      {4, 0, 1},  {2, 0, 1},  {4, 5, 10}};
  PathRecord trace;
  const std::vector<int32_t> result = RecordHamiltonianPath(6, edges, trace);
  EXPECT_EQ(result, (std::vector<int32_t>{3, 5, 1, 4, 0, 2}));
  EXPECT_EQ(trace.cycleBreakBudget, 192);
  EXPECT_EQ(trace.cycleBreakCount, 192);
  EXPECT_EQ(trace.final.pathStart, (std::vector<int32_t>{U, 5, 5, U, U, 5}));
}

}  // namespace
