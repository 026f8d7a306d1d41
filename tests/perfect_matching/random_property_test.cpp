// SPDX-License-Identifier: MIT
// Seeded random instances of up to 8 nodes, sparse and dense, with repeated
// pairs and records whose ends lie outside the graph: the solver and the
// export find a perfect matching over edges of the graph of least total
// cost, exactly when one exists.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "graphopt.h"
#include "hungarian/hungarian.h"
#include "instances.h"

namespace {

using graphopt_test::Instance;
using graphopt_test::InstanceShape;

struct PropertyCase {
  const char* name;
  InstanceShape shape;
};

void PrintTo(const PropertyCase& c, std::ostream* out) { *out << c.name; }

const PropertyCase kCases[] = {
    {"Sparse", {1, 8, 0.25, -20, 20, false, 0.0, 0.0}},
    {"SparsePlanted", {1, 8, 0.2, 0, 100, true, 0.1, 0.0}},
    {"Dense", {1, 8, 0.9, -100, 100, false, 0.0, 0.0}},
    {"Complete", {1, 8, 1.0, 0, 1000, false, 0.0, 0.0}},
    {"DuplicatesAndBadEnds", {1, 8, 0.4, -5, 5, false, 0.5, 0.3}},
    {"FewDistinctCosts", {1, 8, 0.5, 0, 1, false, 0.2, 0.1}},
};

class RandomProperty : public testing::TestWithParam<PropertyCase> {};

TEST_P(RandomProperty, OptimalPerfectMatchingExactlyWhenOneExists) {
  std::mt19937 random(4242);
  for (int run = 0; run < 600; ++run) {
    const Instance instance = DrawInstance(random, GetParam().shape);
    const std::optional<int64_t> optimum = BruteForceOptimum(instance);

    graphopt::PerfectMatchingState state;
    const std::vector<int32_t> result = SolveInto(instance, state);
    ASSERT_EQ(result.empty(), !optimum.has_value()) << Pasteable(instance);
    if (optimum) {
      ASSERT_EQ(MatchingCost(instance, result), optimum) << Pasteable(instance);
      ASSERT_TRUE(graphopt_test::Certified(state, result))
          << Pasteable(instance);
    }

    // the export agrees, and writes exactly n entries on success only
    std::vector<int32_t> buffer(instance.n + 1, -99);
    const int32_t found = HungarianMinimumWeightPerfectMatching(
        instance.n, static_cast<int32_t>(instance.edges.size()),
        instance.edges.data(), buffer.data());
    ASSERT_EQ(found, optimum ? 1 : 0) << Pasteable(instance);
    EXPECT_EQ(buffer.back(), -99) << Pasteable(instance);
    buffer.pop_back();
    if (optimum) {
      EXPECT_EQ(buffer, result) << Pasteable(instance);
    } else {
      EXPECT_EQ(buffer, std::vector<int32_t>(instance.n, -99))
          << Pasteable(instance);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RandomProperty, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PropertyCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
