// Failing allocations injected into HungarianMinimumWeightHamiltonianPath:
// this test replaces the global operator new with one that fails on the k-th
// allocation of a call. Every allocation of a call, in turn, is made to fail
// (the cost graph, the per-node arrays, the growth of the attempt's queue,
// heap and lists); each must end the call with 0, the caller's buffer
// untouched and all memory released.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

#include "failing_allocator.h"
#include "graphopt.h"
#include "path_instances.h"

using graphopt_test::allocations;

namespace {

using graphopt_test::DrawPathInstance;
using graphopt_test::Pasteable;
using graphopt_test::PathInstance;
using graphopt_test::PathInstanceShape;

constexpr int32_t kUntouched = 0x5a5a5a5a;

// One call with allocation `failAt` failing (0: none); returns the export's
// value and leaves the number of allocations in allocations.count.
int32_t Call(const PathInstance& instance, long long failAt,
             std::vector<int32_t>& buffer) {
  const long long liveBefore = allocations.live;
  allocations.count = 0;
  allocations.failAt = failAt;
  allocations.counting = true;
  const int32_t returned = HungarianMinimumWeightHamiltonianPath(
      instance.n, static_cast<int32_t>(instance.edges.size()),
      instance.edges.data(), buffer.data());
  allocations.counting = false;
  EXPECT_EQ(allocations.live, liveBefore)
      << "memory left allocated, failing allocation " << failAt;
  return returned;
}

struct AllocationCase {
  const char* name;
  PathInstance instance;
  int32_t returned;  // without a failure
};

// test listings show the case's name, not its bytes
void PrintTo(const AllocationCase& value, std::ostream* out) {
  *out << value.name;
}

std::vector<AllocationCase> Cases() {
  std::vector<AllocationCase> cases = {
      {"GreedyOnly", {3, {{0, 1, 0}, {1, 2, 0}, {2, 0, 0}}}, 1},
      {"AttemptsAndACut",
       {4,
        {{0, 2, 2},
         {1, 0, 3},
         {1, 3, 1},
         {2, 0, 3},
         {2, 1, 0},
         {2, 3, 2},
         {3, 1, 4}}},
       1},
      {"EveryCandidateFails",
       {6, {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 0, 0}, {4, 5, 0}, {5, 4, 0}}},
       0},
      {"NodeWithoutEdge", {3, {{0, 1, 0}, {1, 0, 0}, {2, 0, 0}}}, 0},
  };
  // long attempts: the queue, the touched list and the slack heap grow
  std::mt19937 random(5);
  PathInstanceShape shape;
  shape.minimumNodes = 120;
  shape.maximumNodes = 120;
  shape.density = 0.05;
  shape.plantCycle = true;
  shape.maximumCost = 1000;
  cases.push_back({"ManyAttempts", DrawPathInstance(random, shape), 1});
  return cases;
}

class PathAllocationFailure : public testing::TestWithParam<AllocationCase> {};

TEST_P(PathAllocationFailure, EveryFailedAllocationGivesZeroAndReleasesAll) {
  const PathInstance& instance = GetParam().instance;
  std::vector<int32_t> solved(instance.n + 2, kUntouched);
  const int32_t expected = Call(instance, 0, solved);
  EXPECT_EQ(expected, GetParam().returned) << Pasteable(instance);
  const long long total = allocations.count;
  ASSERT_GT(total, 0);
  for (long long failAt = 1; failAt <= total; ++failAt) {
    std::vector<int32_t> buffer(instance.n + 2, kUntouched);
    ASSERT_EQ(Call(instance, failAt, buffer), 0)
        << "allocation " << failAt << " of " << total
        << " failed: " << Pasteable(instance);
    ASSERT_EQ(buffer, std::vector<int32_t>(instance.n + 2, kUntouched))
        << "allocation " << failAt << " of " << total << " failed";
  }
  // and without a failure the call still gives its answer
  std::vector<int32_t> again(instance.n + 2, kUntouched);
  EXPECT_EQ(Call(instance, 0, again), expected);
  EXPECT_EQ(again, solved);
}

INSTANTIATE_TEST_SUITE_P(
    HamiltonianPathCalls, PathAllocationFailure, testing::ValuesIn(Cases()),
    [](const testing::TestParamInfo<AllocationCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
