// SPDX-License-Identifier: MIT
// The solver against the plain 32-bit implementation of the same algorithm
// (reference_matching.cpp): on inputs inside the 32-bit range, its lazy slack
// offsets, slack heap, sparse resets and precomputed starting order must
// change nothing, neither the result nor any part of the final state.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "hungarian/hungarian_state.h"
#include "instances.h"
#include "reference_matching.h"

namespace {

using graphopt_test::InstanceShape;

struct ComparisonCase {
  const char* name;
  InstanceShape shape;
  int instanceCount;
};

// Small cost ranges make many ties, which is where the tie-breaks of the
// starting node, the slack minimum and the tree growth show.
const ComparisonCase kCases[] = {
    {"TinyTies", {1, 6, 0.6, 0, 2, false, 0.2, 0.1}, 3000},
    {"SmallTies", {2, 12, 0.5, 0, 3, true, 0.1, 0.05}, 2000},
    {"SparsePlanted", {5, 40, 0.08, 0, 20, true, 0.05, 0.02}, 1000},
    {"SparseUnplanted", {5, 30, 0.15, 0, 20, false, 0.0, 0.0}, 1000},
    {"DenseWide", {10, 40, 0.9, 0, 1000000, false, 0.0, 0.0}, 300},
    {"DenseNegative", {10, 30, 0.7, -1000, 1000, true, 0.1, 0.0}, 500},
    {"AllEqual", {1, 20, 0.5, 7, 7, true, 0.0, 0.0}, 300},
    // records in list order: the cost graph takes them as they come
    {"DenseByLeftNode",
     {20, 60, 1.0, 0, 50, false, 0.0, 0.0,
      graphopt_test::EdgeOrder::kByLeftNode},
     100},
    {"SparseByRightNode",
     {5, 40, 0.1, 0, 20, true, 0.0, 0.05,
      graphopt_test::EdgeOrder::kByRightNode},
     500},
    // many searches with large trees, and a search state of many nodes
    {"DenseLarger", {150, 200, 1.0, 0, 1000, false, 0.0, 0.0}, 4},
    {"SparseLarger", {1500, 2500, 0.003, 0, 100, true, 0.05, 0.01}, 3},
};

void PrintTo(const ComparisonCase& c, std::ostream* out) { *out << c.name; }

class ReferenceComparison : public testing::TestWithParam<ComparisonCase> {};

TEST_P(ReferenceComparison, SameResultAndFinalState) {
  const ComparisonCase& c = GetParam();
  std::mt19937 random(20261222);
  int differences = 0;
  int solved = 0;               // instances with a perfect matching
  int withPotentialChange = 0;  // instances whose searches changed potentials
  for (int run = 0; run < c.instanceCount && differences < 3; ++run) {
    const graphopt_test::Instance instance = DrawInstance(random, c.shape);
    graphopt_test::ReferenceMatching expected;
    try {
      expected =
          graphopt_test::SolveReferenceMatching(instance.n, instance.edges);
    } catch (const std::logic_error& error) {
      FAIL() << "the transcription's check " << error.what()
             << " failed: " << Pasteable(instance);
    }
    ASSERT_FALSE(expected.outOfRange) << Pasteable(instance);

    graphopt::PerfectMatchingState state;
    const std::vector<int32_t> result = SolveInto(instance, state);
    const auto fail = [&](const char* what) {
      ++differences;
      ADD_FAILURE() << what << " differs on " << Pasteable(instance);
    };
    if (!expected.result.empty()) ++solved;
    if (expected.dualStepCount > 0) ++withPotentialChange;
    if (result != expected.result) {
      fail("the result");
      continue;
    }
    if (!expected.built || instance.n == 0) continue;
    const std::vector<int64_t> leftPotential(expected.leftPotential.begin(),
                                             expected.leftPotential.end());
    const std::vector<int64_t> rightPotential(expected.rightPotential.begin(),
                                              expected.rightPotential.end());
    if (state.leftPotential != leftPotential)
      fail("leftPotential");
    else if (state.rightPotential != rightPotential)
      fail("rightPotential");
    else if (state.tightEdgeCount != expected.tightEdgeCount) {
      fail("tightEdgeCount");
    } else if (state.graph != expected.lists) {
      fail("the order of the lists");
    } else if (state.searchCount != expected.searchCount) {
      fail("the number of searches");
    } else if (state.dualStepCount != expected.dualStepCount) {
      fail("the number of dual steps");
    }
  }
  // how much of the search the shape exercised, in the test's XML report
  RecordProperty("solved", solved);
  RecordProperty("withPotentialChange", withPotentialChange);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ReferenceComparison, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<ComparisonCase>& test) {
      return std::string(test.param.name);
    });

}  // namespace
