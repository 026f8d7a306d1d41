// SPDX-License-Identifier: MIT
// Costs at the ends of the 32-bit range, where potentials, reduced costs and
// totals leave it: the solver must still find the exact optimum, computed
// here by brute force in 64-bit arithmetic.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "hungarian/hungarian.h"
#include "instances.h"

namespace {

using graphopt_test::Instance;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

void ExpectOptimal(const Instance& instance) {
  graphopt::PerfectMatchingState state;
  const std::vector<int32_t> result = SolveInto(instance, state);
  const std::optional<int64_t> optimum = BruteForceOptimum(instance);
  ASSERT_EQ(result.empty(), !optimum.has_value()) << Pasteable(instance);
  if (!optimum) return;
  EXPECT_EQ(MatchingCost(instance, result), optimum) << Pasteable(instance);
  EXPECT_TRUE(graphopt_test::Certified(state, result)) << Pasteable(instance);
}

struct ExtremeCase {
  const char* name;
  Instance instance;
};

void PrintTo(const ExtremeCase& c, std::ostream* out) { *out << c.name; }

const ExtremeCase kCases[] = {
    {"AllMaximum",
     {2, {{0, 0, kMax}, {0, 1, kMax}, {1, 0, kMax}, {1, 1, kMax}}}},
    {"AllMinimum",
     {2, {{0, 0, kMin}, {0, 1, kMin}, {1, 0, kMin}, {1, 1, kMin}}}},
    // the optimum 2 * INT32_MIN needs a potential change of almost 2^32
    {"OptimumOffDiagonal",
     {2, {{0, 0, kMax}, {0, 1, kMin}, {1, 0, kMin}, {1, 1, kMax}}}},
    {"OptimumOnDiagonal",
     {2, {{0, 0, kMin}, {0, 1, kMax}, {1, 0, kMax}, {1, 1, kMin}}}},
    // left node 1 must give up its cheap edge: reduced costs near 2^32
    {"SearchAcrossTheRange",
     {3,
      {{0, 0, kMin},
       {1, 0, kMin},
       {1, 1, kMax},
       {2, 1, kMin},
       {2, 2, kMax},
       {0, 2, kMax}}}},
    {"ChainOfMaximumCosts",
     {3,
      {{0, 0, kMax},
       {0, 1, kMin},
       {1, 1, kMax},
       {1, 2, kMin},
       {2, 2, kMax},
       {2, 0, kMin},
       {2, 1, kMax - 1}}}},
};

class ExtremeCosts : public testing::TestWithParam<ExtremeCase> {};

TEST_P(ExtremeCosts, ExactOptimum) { ExpectOptimal(GetParam().instance); }

INSTANTIATE_TEST_SUITE_P(Cases, ExtremeCosts, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ExtremeCase>& test) {
                           return std::string(test.param.name);
                         });

// Random instances whose costs come from the ends of the range, from the
// middle, or from anywhere in it.
TEST(ExtremeCostsRandom, ExactOptimumAgainstBruteForce) {
  std::mt19937 random(31337);
  const int32_t ends[] = {kMin, kMin + 1, kMin + 2, -1,  0,
                          1,    kMax - 2, kMax - 1, kMax};
  for (int run = 0; run < 1500; ++run) {
    graphopt_test::InstanceShape shape;
    shape.minimumNodes = 1;
    shape.maximumNodes = 7;
    shape.density = run % 3 == 0 ? 1.0 : 0.5;
    shape.plantPermutation = run % 2 == 0;
    shape.duplicateChance = 0.1;
    shape.minimumCost = kMin;
    shape.maximumCost = kMax;
    Instance instance = DrawInstance(random, shape);
    if (run % 4 != 3) {
      for (Edge& edge : instance.edges) {
        edge.cost = ends[std::uniform_int_distribution<int>(0, 8)(random)];
      }
    }
    ExpectOptimal(instance);
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

}  // namespace
