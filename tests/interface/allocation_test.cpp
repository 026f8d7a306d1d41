// Failing allocations injected into the matching export: this test replaces
// the global operator new with one that can fail on the k-th allocation of a
// call. Every allocation of a call, in turn, is made to fail; each must end
// the call with 0, the caller's buffer untouched and all memory released.
// The same counting shows that a huge n with few edges allocates nothing in
// proportion to n.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "failing_allocator.h"
#include "graphopt.h"

using graphopt_test::allocations;

namespace {

constexpr int32_t kGuard = 0x5A5A5A5A;

struct Outcome {
  int32_t found;
  std::vector<int32_t> buffer;  // result[0 .. n-1] and one guard element
  long long allocationCount;
  long long leaked;
  std::size_t largest;
};

Outcome CallCounting(int32_t n, const std::vector<Edge>& edges,
                     long long failAt) {
  Outcome outcome;
  outcome.buffer.assign(static_cast<std::size_t>(n) + 1, kGuard);
  const long long liveBefore = allocations.live;
  allocations.count = 0;
  allocations.failAt = failAt;
  allocations.failedNothrow = false;
  allocations.largest = 0;
  allocations.counting = true;
  outcome.found = HungarianMinimumWeightPerfectMatching(
      n, static_cast<int32_t>(edges.size()), edges.data(),
      outcome.buffer.data());
  allocations.counting = false;
  outcome.allocationCount = allocations.count;
  outcome.largest = allocations.largest;
  outcome.leaked = allocations.live - liveBefore;
  return outcome;
}

struct SweepCase {
  const char* name;
  int32_t n;
  std::vector<Edge> edges;
  int32_t found;  // what the export returns when nothing fails
};

void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.name; }

std::vector<Edge> PlantedInstance(int32_t n) {
  // a planted permutation plus a band of costlier edges: the searches change
  // potentials and grow their arrays
  std::vector<Edge> edges;
  for (int32_t i = 0; i < n; ++i) {
    edges.push_back({i, (i * 7 + 3) % n, (i * 37) % 11});
    for (int32_t d = 0; d < 4; ++d) {
      edges.push_back({i, (i + d) % n, 5 + (i * 13 + d * 5) % 17});
    }
  }
  return edges;
}

const SweepCase kSweepCases[] = {
    {"GreedyOnly", 2, {{0, 0, 1}, {1, 1, 1}, {0, 1, 3}}, 1},
    {"OnePotentialChange",
     3,
     {{0, 1, 5}, {1, 0, 7}, {1, 1, 1}, {1, 2, 4}, {2, 0, 9}, {2, 1, 2}},
     1},
    {"FailedSearch",
     3,
     {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {2, 2, 1}},
     0},
    {"NodeWithoutEdge", 3, {{0, 0, 1}, {1, 1, 1}, {2, 1, 1}}, 0},
    {"ManySearches", 60, PlantedInstance(60), 1},
};

class AllocationFailure : public testing::TestWithParam<SweepCase> {};

TEST_P(AllocationFailure, EveryFailedAllocationGivesZeroAndReleasesAll) {
  const SweepCase& c = GetParam();
  const Outcome normal = CallCounting(c.n, c.edges, 0);
  EXPECT_EQ(normal.found, c.found);
  EXPECT_EQ(normal.leaked, 0);
  RecordProperty("allocations", std::to_string(normal.allocationCount));
  ASSERT_GT(normal.allocationCount, 0);
  for (long long k = 1; k <= normal.allocationCount; ++k) {
    SCOPED_TRACE("failing allocation " + std::to_string(k) + " of " +
                 std::to_string(normal.allocationCount));
    const Outcome failed = CallCounting(c.n, c.edges, k);
    EXPECT_EQ(failed.leaked, 0);
    if (allocations.failedNothrow) {
      // a request that may fail (a sort's scratch buffer) changes nothing
      EXPECT_EQ(failed.found, normal.found);
      EXPECT_EQ(failed.buffer, normal.buffer);
    } else {
      EXPECT_EQ(failed.found, 0);
      EXPECT_EQ(failed.buffer,
                std::vector<int32_t>(failed.buffer.size(), kGuard));
    }
  }
  // past the last allocation nothing fails
  const Outcome after = CallCounting(c.n, c.edges, normal.allocationCount + 1);
  EXPECT_EQ(after.found, normal.found);
  EXPECT_EQ(after.buffer, normal.buffer);
}

INSTANTIATE_TEST_SUITE_P(Calls, AllocationFailure,
                         testing::ValuesIn(kSweepCases),
                         [](const testing::TestParamInfo<SweepCase>& info) {
                           return std::string(info.param.name);
                         });

// Fewer usable edges than nodes: the answer is 0 before any array of n
// elements exists, so no block larger than the copy of the edges is asked
// for, whatever n is. Records whose ends lie outside the graph do not count
// as usable edges.
TEST(AllocationSize, HugeNodeCountWithFewEdgesAllocatesNothingOfSizeN) {
  std::vector<Edge> outOfRange;
  for (int32_t k = 0; k < 1000; ++k) outOfRange.push_back({k, -1, 0});
  const struct {
    int32_t n;
    std::vector<Edge> edges;
  } cases[] = {
      {std::numeric_limits<int32_t>::max(), {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}}},
      {1 << 30, {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}}},
      {1000000, {{0, 0, 1}}},
      {1 << 30, outOfRange},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", " +
                 std::to_string(c.edges.size()) + " edges");
    // the result buffer is never written on 0: one element is room enough
    int32_t result[1] = {kGuard};
    const long long liveBefore = allocations.live;
    allocations.count = 0;
    allocations.failAt = 0;
    allocations.largest = 0;
    allocations.counting = true;
    const int32_t found = HungarianMinimumWeightPerfectMatching(
        c.n, static_cast<int32_t>(c.edges.size()), c.edges.data(), result);
    allocations.counting = false;
    EXPECT_EQ(found, 0);
    EXPECT_EQ(result[0], kGuard);
    EXPECT_LE(allocations.largest, c.edges.size() * sizeof(Edge));
    EXPECT_EQ(allocations.live, liveBefore);
  }
}

}  // namespace
