// SPDX-License-Identifier: MIT
// BuildCostGraph: which records enter, how lists are sorted and compacted,
// and when there is no graph.
#include "cost_graph/cost_graph.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "instances.h"
#include "transcription.h"

namespace {

using graphopt::BuildCostGraph;
using graphopt::CostGraph;
using graphopt::Entry;
using graphopt::SelfEdges;

// Both limits serve as bad edge ends, extreme costs and node counts. Their difference does not fit
// in int32_t, so comparing such costs by subtraction would overflow.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct CostGraphCase {
  const char* name;
  // Nodes on both sides are numbered 0 to n - 1, so with n = 2 an end of -1 or 2 is out of range.
  int32_t n;
  std::vector<Edge> edges;
  SelfEdges selfEdges;
  // One list per left node, each holding {right node, cost} entries. std::nullopt means that some
  // node has no usable edge, which differs from the empty CostGraph{} expected for n = 0.
  std::optional<CostGraph> expected;
};

// In the first case, costs 5 and 3 for pair (0, 1) leave the single entry {1, 3}. A graph also
// needs an edge into every right node: in NoIncomingEdge both left nodes have one, but nothing
// reaches right node 1. HugeNodeCountFewEdges has two records for 2^31 - 1 nodes, so most nodes
// must lack an edge; storage sized by node before noticing that would take gigabytes.
const CostGraphCase kCases[] = {
    {"CheapestOfRepeatedPairKept",
     2,
     {{0, 1, 5}, {0, 1, 3}, {1, 0, 1}},
     SelfEdges::kKeep,
     CostGraph{{{1, 3}}, {{0, 1}}}},
    {"IdenticalEdgesKeptOnce",
     2,
     {{0, 1, 4}, {0, 1, 4}, {1, 0, 1}},
     SelfEdges::kKeep,
     CostGraph{{{1, 4}}, {{0, 1}}}},
    {"SortedByRightNodeNotByCost",
     3,
     {{0, 2, 7}, {0, 0, 9}, {0, 1, -4}, {1, 0, 1}, {2, 0, 1}},
     SelfEdges::kKeep,
     CostGraph{{{0, 9}, {1, -4}, {2, 7}}, {{0, 1}}, {{0, 1}}}},
    {"SelfEdgeIsOrdinaryInMatching",
     2,
     {{0, 0, 1}, {1, 1, 2}},
     SelfEdges::kKeep,
     CostGraph{{{0, 1}}, {{1, 2}}}},
    {"SelfEdgeIgnoredInPath",
     3,
     {{0, 1, 1}, {1, 2, 1}, {2, 0, 1}, {2, 2, -50}, {2, 1, 3}},
     SelfEdges::kIgnore,
     CostGraph{{{1, 1}}, {{2, 1}}, {{0, 1}, {1, 3}}}},
    {"SelfEdgeDoesNotCountForDegree",
     2,
     {{0, 1, 1}, {1, 1, 1}},
     SelfEdges::kIgnore,
     std::nullopt},
    {"OutOfRangeEndsIgnored",
     2,
     {{0, 1, 1}, {1, 0, 1}, {-1, 0, 0}, {0, 2, 0}, {kMin, 1, 0}, {1, kMax, 0}},
     SelfEdges::kKeep,
     CostGraph{{{1, 1}}, {{0, 1}}}},
    {"NodeWhoseOnlyEdgesAreOutOfRange",
     2,
     {{0, 0, 1}, {1, 2, 1}, {-1, 1, 1}},
     SelfEdges::kKeep,
     std::nullopt},
    {"NoOutgoingEdge", 2, {{0, 1, 1}}, SelfEdges::kKeep, std::nullopt},
    {"NoOutgoingEdgePath", 2, {{0, 1, 1}}, SelfEdges::kIgnore, std::nullopt},
    {"NoIncomingEdge",
     2,
     {{0, 0, 1}, {1, 0, 1}},
     SelfEdges::kKeep,
     std::nullopt},
    {"TwoEdgesBothKinds",
     2,
     {{0, 1, 1}, {1, 0, 1}},
     SelfEdges::kIgnore,
     CostGraph{{{1, 1}}, {{0, 1}}}},
    {"ExtremeCostsCompared",
     1,
     {{0, 0, kMax}, {0, 0, kMin}, {0, 0, 0}},
     SelfEdges::kKeep,
     CostGraph{{{0, kMin}}}},
    {"EmptyGraphForZeroNodes", 0, {{0, 0, 1}}, SelfEdges::kKeep, CostGraph{}},
    {"HugeNodeCountFewEdges",
     kMax,
     {{0, 0, 1}, {1, 1, 1}},
     SelfEdges::kKeep,
     std::nullopt},
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type; without it a failure would print the parameter as raw bytes.
void PrintTo(const CostGraphCase& c, std::ostream* out) { *out << c.name; }

class CostGraphRules : public testing::TestWithParam<CostGraphCase> {};

TEST_P(CostGraphRules, BuildsExpectedLists) {
  const CostGraphCase& c = GetParam();
  const std::vector<Edge> before = c.edges;
  const std::optional<CostGraph> graph =
      BuildCostGraph(c.n, c.edges, c.selfEdges);
  // Built only so that a failure can print the input in pasteable form.
  const graphopt_test::Instance instance{c.n, c.edges};
  EXPECT_EQ(graph, c.expected) << Pasteable(instance);
  EXPECT_EQ(c.edges.size(), before.size());
}

// The case name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CostGraphRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CostGraphCase>& test) {
                           return std::string(test.param.name);
                         });

// The builder against the plain one that fills every list and sorts and
// compacts it (tests/support/transcription.h), on random records with
// repeated pairs, self-edges and bad ends, in every order: the records taken
// as they come and the bucketed ones must give the same lists, in the same
// order, for both kinds.
struct BuilderComparisonCase {
  const char* name;
  // Filled by position in kBuilderCases, so reordering the fields of InstanceShape would change
  // the cases; a row that omits the last field gets EdgeOrder::kShuffled.
  graphopt_test::InstanceShape shape;
  int instanceCount;
};

using graphopt_test::EdgeOrder;

// Small shapes draw costs from -3 to 3, so repeated pairs often tie. The large sparse ones average
// about 4.5 to 7.5 edges per left node; without the planted permutation some node would nearly
// always have none, and both builders would merely agree that there is no graph.
const BuilderComparisonCase kBuilderCases[] = {
    {"SmallShuffled", {1, 8, 0.5, -3, 3, false, 0.3, 0.2}, 2000},
    {"SmallByLeftNode",
     {1, 8, 0.5, -3, 3, false, 0.0, 0.2, EdgeOrder::kByLeftNode},
     2000},
    {"SmallByLeftNodeRepeats",
     {1, 8, 0.5, -3, 3, false, 0.3, 0.2, EdgeOrder::kByLeftNode},
     2000},
    {"SmallByRightNode",
     {1, 8, 0.5, -3, 3, false, 0.1, 0.2, EdgeOrder::kByRightNode},
     2000},
    {"SmallOneSwap",
     {2, 8, 0.6, -3, 3, false, 0.0, 0.1, EdgeOrder::kByLeftNodeOneSwap},
     2000},
    {"DenseByLeftNode",
     {100, 200, 1.0, kMin, kMax, false, 0.0, 0.0, EdgeOrder::kByLeftNode},
     5},
    {"DenseShuffledRepeats", {100, 200, 1.0, 0, 5, false, 0.2, 0.01}, 5},
    {"LargeSparseShuffled", {1500, 2500, 0.003, 0, 9, true, 0.1, 0.02}, 3},
    {"LargeSparseByRightNode",
     {1500, 2500, 0.003, 0, 9, true, 0.0, 0.02, EdgeOrder::kByRightNode},
     3},
};

void PrintTo(const BuilderComparisonCase& c, std::ostream* out) {
  *out << c.name;
}

class BuilderComparison : public testing::TestWithParam<BuilderComparisonCase> {
};

TEST_P(BuilderComparison, SameListsAsSortingEveryList) {
  const BuilderComparisonCase& c = GetParam();
  // Every shape restarts from the same seed, so its instances do not depend on which other shapes
  // ran.
  std::mt19937 random(20261223);
  int differences = 0;
  // The limit is tested only between instances: with two differences so far, one more instance
  // failing for both kinds ends the loop at four.
  for (int run = 0; run < c.instanceCount && differences < 3; ++run) {
    const graphopt_test::Instance instance =
        graphopt_test::DrawInstance(random, c.shape);
    for (const SelfEdges kind : {SelfEdges::kKeep, SelfEdges::kIgnore}) {
      const std::optional<CostGraph> built =
          BuildCostGraph(instance.n, instance.edges, kind);
      // Comparing the optionals also catches one builder returning a graph where the other returns
      // none.
      if (built != graphopt_test::TranscribedCostGraph(instance.n,
                                                       instance.edges, kind)) {
        ++differences;
        ADD_FAILURE() << (kind == SelfEdges::kKeep ? "matching" : "path")
                      << " lists differ on " << Pasteable(instance);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BuilderComparison, testing::ValuesIn(kBuilderCases),
    [](const testing::TestParamInfo<BuilderComparisonCase>& test) {
      return std::string(test.param.name);
    });

TEST(CostGraph, NegativeNodeCountThrowsBeforeReading) {
  // the edge pointer past the vector is never followed: nothing is read
  EXPECT_ANY_THROW(
      BuildCostGraph(-1, std::vector<Edge>{{0, 0, 1}}, SelfEdges::kKeep));
  // The edge list is empty here, so only the node count can cause the exception; zero nodes, by
  // contrast, give an empty graph in kCases.
  EXPECT_ANY_THROW(BuildCostGraph(kMin, {}, SelfEdges::kKeep));
}

}  // namespace
