// BuildCostGraph: which records enter, how lists are sorted and compacted,
// and when there is no graph.
#include "cost_graph/cost_graph.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "instances.h"

namespace {

using graphopt::BuildCostGraph;
using graphopt::CostGraph;
using graphopt::Entry;
using graphopt::SelfEdges;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct CostGraphCase {
  const char* name;
  int32_t n;
  std::vector<Edge> edges;
  SelfEdges selfEdges;
  std::optional<CostGraph> expected;
};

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

void PrintTo(const CostGraphCase& c, std::ostream* out) { *out << c.name; }

class CostGraphRules : public testing::TestWithParam<CostGraphCase> {};

TEST_P(CostGraphRules, BuildsExpectedLists) {
  const CostGraphCase& c = GetParam();
  const std::vector<Edge> before = c.edges;
  const std::optional<CostGraph> graph =
      BuildCostGraph(c.n, c.edges, c.selfEdges);
  const graphopt_test::Instance instance{c.n, c.edges};
  EXPECT_EQ(graph, c.expected) << Pasteable(instance);
  EXPECT_EQ(c.edges.size(), before.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, CostGraphRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CostGraphCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(CostGraph, NegativeNodeCountThrowsBeforeReading) {
  // the edge pointer past the vector is never followed: nothing is read
  EXPECT_ANY_THROW(
      BuildCostGraph(-1, std::vector<Edge>{{0, 0, 1}}, SelfEdges::kKeep));
  EXPECT_ANY_THROW(BuildCostGraph(kMin, {}, SelfEdges::kKeep));
}

}  // namespace
