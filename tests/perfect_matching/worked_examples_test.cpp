// SPDX-License-Identifier: MIT
// Small cases worked by hand that pin down the initial potentials, the tight
// prefixes, the greedy matching, the tie-breaks of the searches and the
// final state they leave.
#include <gtest/gtest.h>

#include <vector>

#include "hungarian/hungarian.h"
#include "hungarian/hungarian_state.h"
#include "instances.h"

namespace {

using graphopt::CostGraph;
using graphopt::MinimumWeightPerfectMatching;
using graphopt::PerfectMatchingState;

struct WorkedExample {
  const char* name;
  int32_t n;
  std::vector<Edge> edges;
  std::vector<int32_t> result;
  // final state; an empty vector is not checked
  std::vector<int64_t> leftPotential;
  std::vector<int64_t> rightPotential;
  std::vector<int32_t> tightEdgeCount;
  CostGraph lists;
  int32_t searchCount;
  int64_t dualStepCount;
};

const WorkedExample kExamples[] = {
    // n = 1: matched greedily, no search
    {"SingleEdge", 1, {{0, 0, 5}}, {0}, {5}, {0}, {1}, {{{0, 5}}}, 0, 0},
    // every entry tight: the greedy matching takes the lowest free right node
    {"AllEqualCostsGreedy",
     3,
     {{0, 0, 5},
      {0, 1, 5},
      {0, 2, 5},
      {1, 0, 5},
      {1, 1, 5},
      {1, 2, 5},
      {2, 0, 5},
      {2, 1, 5},
      {2, 2, 5}},
     {0, 1, 2},
     {5, 5, 5},
     {0, 0, 0},
     {3, 3, 3},
     {},
     0,
     0},
    // negative costs: the left potentials take them, the right ones are 0
    {"NegativeCosts",
     2,
     {{0, 0, -4}, {0, 1, -4}, {1, 0, -4}, {1, 1, -4}},
     {0, 1},
     {-4, -4},
     {0, 0},
     {2, 2},
     {},
     0,
     0},
    // the greedy matching gives 0 -> 0; the search from 1 reaches right node 0
    // then right node 1 from left node 0 without a potential change
    {"SearchWithoutPotentialChange",
     2,
     {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}},
     {1, 0},
     {1, 1},
     {0, 0},
     {2, 1},
     {},
     1,
     0},
    // one potential change of 1 at right node 0; scanning left node 1 then
    // demotes its stale entry (1, 1) and reaches the free right node 2
    {"OnePotentialChangeDemotesStaleEntry",
     3,
     {{0, 1, 5}, {1, 0, 7}, {1, 1, 1}, {1, 2, 4}, {2, 0, 9}, {2, 1, 2}},
     {1, 2, 0},
     {6, 1, 3},
     {6, -1, 3},
     {1, 2, 2},
     {{{1, 5}}, {{0, 7}, {2, 4}, {1, 1}}, {{1, 2}, {0, 9}}},
     1,
     1},
    // the tight-prefix pass keeps the tight entries in order and leaves the
    // rest where the swaps put them: (1,4),(3,4),(2,7),(0,9)
    {"TightPrefixPassOrder",
     4,
     {{0, 0, 9},
      {0, 1, 4},
      {0, 2, 7},
      {0, 3, 4},
      {1, 0, 0},
      {2, 2, 0},
      {3, 1, 10},
      {3, 3, 10}},
     {1, 0, 2, 3},
     {4, 0, 0, 10},
     {0, 0, 0, 0},
     {2, 1, 1, 2},
     {{{1, 4}, {3, 4}, {2, 7}, {0, 9}}, {{0, 0}}, {{2, 0}}, {{1, 10}, {3, 10}}},
     0,
     0},
    // the two cheapest entries of left node 0 are tied: it takes right node 2
    // while it is free
    {"TiedCheapestEntriesTakeLowerRightNode",
     6,
     {{0, 2, 1},
      {0, 5, 1},
      {1, 0, 0},
      {2, 1, 0},
      {3, 3, 0},
      {4, 4, 0},
      {5, 5, 0},
      {5, 2, 3}},
     {2, 0, 1, 3, 4, 5},
     {1, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0},
     {2, 1, 1, 1, 1, 1},
     {},
     0,
     0},
    // left nodes 2 (two tight entries) and 3 (one) stay unmatched; the
    // first search starts from 3, the one with fewer, and takes right node 3
    // through left node 0; the second, from 2, needs a potential change of 1.
    // Starting from 2 first would end in the other optimum [2, 0, 1, 3].
    {"StartFromFewestTightEntries",
     4,
     {{3, 3, 2},
      {0, 3, 0},
      {3, 1, 1},
      {2, 1, 1},
      {0, 1, 0},
      {1, 0, 1},
      {0, 2, 0},
      {2, 0, 1},
      {2, 3, 2}},
     {2, 0, 3, 1},
     {0, 2, 2, 2},
     {-1, -1, 0, 0},
     {2, 1, 3, 1},
     {{{3, 0}, {2, 0}, {1, 0}},
      {{0, 1}},
      {{0, 1}, {1, 1}, {3, 2}},
      {{1, 1}, {3, 2}}},
     2,
     1},
    // left nodes 1 and 2 stay unmatched with one tight entry each: the lower
    // one searches first and gets right node 0; starting from 2 first would
    // end in the other optimum [1, 2, 0]
    {"EqualCountsStartFromLowerNode",
     3,
     {{1, 2, 1},
      {0, 2, 0},
      {2, 0, 1},
      {0, 0, 0},
      {1, 0, 0},
      {2, 2, 2},
      {0, 1, 2}},
     {1, 0, 2},
     {0, 1, 2},
     {-1, 2, 0},
     {2, 1, 2},
     {{{2, 0}, {1, 2}, {0, 0}}, {{0, 0}, {2, 1}}, {{0, 1}, {2, 2}}},
     2,
     1},
    // the search from left node 2 records the same slack 1 for right nodes 1
    // and 2; after the change both entries join their prefixes, the tree
    // grows to right node 1 (the lower) and the search ends at the free right
    // node 2 without scanning left node 0
    {"EqualSlacksAllPromoted",
     3,
     {{2, 0, 1}, {2, 1, 2}, {1, 2, 2}, {1, 0, 1}, {0, 2, 2}, {0, 1, 2}},
     {1, 2, 0},
     {2, 2, 2},
     {-1, 0, 0},
     {2, 2, 2},
     {{{1, 2}, {2, 2}}, {{0, 1}, {2, 2}}, {{0, 1}, {1, 2}}},
     1,
     1},
    // the second search demotes the stale entry (3, 0) of left node 2, closes
    // its slack of 1, and then meets the entry (2, 1) of left node 0, tight
    // but outside its prefix: a potential change of 0 moves it in and grows
    // the tree. The first search promotes two entries of left node 1 with
    // positions recorded before either swap.
    {"ZeroPotentialChange",
     4,
     {{0, 2, 1},
      {1, 0, 2},
      {3, 0, 0},
      {3, 1, 1},
      {3, 2, 0},
      {2, 3, 0},
      {0, 3, 0},
      {1, 3, 1},
      {1, 2, 2}},
     {2, 0, 3, 1},
     {1, 2, 1, 0},
     {0, 1, 0, -1},
     {2, 3, 1, 3},
     {{{3, 0}, {2, 1}},
      {{3, 1}, {2, 2}, {0, 2}},
      {{3, 0}},
      {{0, 0}, {1, 1}, {2, 0}}},
     2,
     3},
};

void PrintTo(const WorkedExample& example, std::ostream* out) {
  *out << example.name;
}

class WorkedExamples : public testing::TestWithParam<WorkedExample> {};

TEST_P(WorkedExamples, ResultAndFinalState) {
  const WorkedExample& e = GetParam();
  const graphopt_test::Instance instance{e.n, e.edges};
  EXPECT_EQ(MinimumWeightPerfectMatching(e.n, e.edges), e.result)
      << Pasteable(instance);
  PerfectMatchingState state;
  EXPECT_EQ(SolveInto(instance, state), e.result);
  if (!e.leftPotential.empty()) {
    EXPECT_EQ(state.leftPotential, e.leftPotential);
  }
  if (!e.rightPotential.empty()) {
    EXPECT_EQ(state.rightPotential, e.rightPotential);
  }
  if (!e.tightEdgeCount.empty()) {
    EXPECT_EQ(state.tightEdgeCount, e.tightEdgeCount);
  }
  if (!e.lists.empty()) {
    EXPECT_EQ(state.graph, e.lists);
  }
  EXPECT_EQ(state.searchCount, e.searchCount);
  EXPECT_EQ(state.dualStepCount, e.dualStepCount);
}

INSTANTIATE_TEST_SUITE_P(Examples, WorkedExamples, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<WorkedExample>& test) {
                           return std::string(test.param.name);
                         });

// Left nodes 0 and 1 can only use right node 0: the search from left node 1
// finds no slack, and there is no result although every node has an edge.
TEST(WorkedExamplesNoResult, TwoLeftNodesShareTheirOnlyRightNode) {
  const graphopt_test::Instance instance{
      3, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {2, 2, 1}}};
  EXPECT_TRUE(MinimumWeightPerfectMatching(instance.n, instance.edges).empty());
  PerfectMatchingState state;
  EXPECT_TRUE(SolveInto(instance, state).empty());
  EXPECT_EQ(state.searchCount, 1);
  EXPECT_EQ(state.dualStepCount, 1);
}

TEST(WorkedExamplesNoResult, ZeroNodes) {
  EXPECT_TRUE(MinimumWeightPerfectMatching(0, {}).empty());
  EXPECT_TRUE(
      MinimumWeightPerfectMatching(0, std::vector<Edge>{{0, 0, 1}}).empty());
}

}  // namespace
