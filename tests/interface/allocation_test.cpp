// SPDX-License-Identifier: MIT
// Memory running out inside an export. This program replaces the global
// operator new (failing_allocator.cpp) with one that fails the k-th
// allocation of a call, and every allocation of every call below is made to
// fail in turn: the cost graph, the per-node arrays, the growth of a
// search's queue, heap and lists, the chain tables. Each failure must end the
// call with 0 (for the exports that return a value), the caller's buffer as
// it was and every block released. A nothrow request that fails (a sort's
// scratch buffer) may change nothing at all. The same counting shows that a
// huge n with few edges allocates nothing in proportion to n.
//
// A new export gets its cases in SweepCases(), as a call on an output buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "failing_allocator.h"
#include "graphopt.h"
#include "instance.h"
#include "planted_instances.h"

using graphopt_test::allocations;

namespace {

using graphopt_test::FOUR_NODE_PATH_RUN;
using graphopt_test::FOUR_NODE_PATH_SUCCESSORS;
using graphopt_test::Instance;
using graphopt_test::PlantedCycleInstance;

constexpr int32_t kGuard = 0x5A5A5A5A;

// One call of one export on an output buffer of `room` elements, all kGuard
// before the call (the matrix export writes into n x n of them); `returns`
// says whether the export has a return value, `outOfMemory` what it returns
// when an allocation fails.
struct SweepCase {
  std::string name;
  std::size_t room;
  bool returns;
  std::function<int32_t(int32_t* output)> call;
  int32_t outOfMemory = 0;
};

struct Outcome {
  int32_t returned = 0;
  std::vector<int32_t> buffer;  // the room and one guard element after it
  long long allocationCount = 0;
  long long leaked = 0;
  bool failedNothrow = false;
};

// One call with allocation `failAt` failing (0: none).
Outcome CallCounting(const SweepCase& c, long long failAt) {
  Outcome outcome;
  outcome.buffer.assign(c.room + 1, kGuard);
  const long long liveBefore = allocations.live;
  allocations.count = 0;
  allocations.failAt = failAt;
  allocations.failedNothrow = false;
  allocations.largest = 0;
  allocations.counting = true;
  outcome.returned = c.call(outcome.buffer.data());
  allocations.counting = false;
  outcome.allocationCount = allocations.count;
  outcome.failedNothrow = allocations.failedNothrow;
  outcome.leaked = allocations.live - liveBefore;
  return outcome;
}

SweepCase GraphCase(std::string name, Instance instance, bool path) {
  const std::size_t room = static_cast<std::size_t>(instance.n);
  return {std::move(name), room, true,
          [instance = std::move(instance), path](int32_t* result) {
            const int32_t edgeCount =
                static_cast<int32_t>(instance.edges.size());
            return path ? HungarianMinimumWeightHamiltonianPath(
                              instance.n, edgeCount, instance.edges.data(),
                              result)
                        : HungarianMinimumWeightPerfectMatching(
                              instance.n, edgeCount, instance.edges.data(),
                              result);
          }};
}

SweepCase MatchingCase(std::string name, Instance instance) {
  return GraphCase("Matching" + name, std::move(instance), false);
}

SweepCase PathCase(std::string name, Instance instance) {
  return GraphCase("Path" + name, std::move(instance), true);
}

SweepCase SuccessorsCase(std::string name, int32_t n,
                         std::vector<std::pair<int32_t, int32_t>> pairs) {
  std::vector<int32_t> constraints(static_cast<std::size_t>(n) * n, 0);
  for (const auto& [i, j] : pairs) {
    constraints[static_cast<std::size_t>(i) * n + j] = 1;
  }
  return {"Successors" + std::move(name),
          static_cast<std::size_t>(n) * n, false,
          [n, constraints = std::move(constraints)](int32_t* successors) {
            IdentifyPotentialSuccessorsFromTopologicalConstraints(
                n, constraints.data(), successors);
            return 0;
          }};
}

// A call of the path improvement. The export reads its start from the
// buffer it writes, so the call runs on a copy holding `start` and hands the
// result on only after a 1; a 0 that changed the copy shows as a -1 in the
// caller's buffer.
SweepCase ImproveCase(std::string name, Instance instance,
                      std::vector<int32_t> precedences,
                      std::vector<int32_t> start, int32_t effort) {
  const std::size_t room = static_cast<std::size_t>(instance.n);
  return {"Improve" + std::move(name), room, true,
          [instance = std::move(instance), precedences = std::move(precedences),
           start = std::move(start), effort,
           successors = std::vector<int32_t>(room)](int32_t* result) mutable {
            // the copy exists before the call, so the sweep counts only
            // the export's own allocations
            std::copy(start.begin(), start.end(), successors.begin());
            const int32_t returned = ImproveHamiltonianPath(
                instance.n, static_cast<int32_t>(instance.edges.size()),
                instance.edges.data(),
                static_cast<int32_t>(precedences.size() / 2),
                precedences.data(), effort, successors.data());
            if (returned == 1) {
              std::copy(successors.begin(), successors.end(), result);
            } else if (successors != start) {
              result[0] = -1;
            }
            return returned;
          }};
}

// A planted permutation plus a band of costlier edges: the searches change
// potentials and grow their arrays.
Instance PlantedMatching(int32_t n) {
  Instance instance{n, {}};
  for (int32_t i = 0; i < n; ++i) {
    instance.edges.push_back({i, (i * 7 + 3) % n, (i * 37) % 11});
    for (int32_t d = 0; d < 4; ++d) {
      instance.edges.push_back({i, (i + d) % n, 5 + (i * 13 + d * 5) % 17});
    }
  }
  return instance;
}

// A call of an assignment export on a rows x columns matrix (dense, or CSR
// of every entry but those a pattern leaves out): the buffer holds
// columnOfRow, then rowOfColumn. `scale` multiplies the costs (a large one
// takes the solver to its wider work type); int64 calls take the costs
// rounded, plus `offset`. `usableColumns` leaves the sparse form only the
// entries of the first columns.
SweepCase AssignmentCase(std::string name, int32_t rows, int32_t columns,
                         bool sparse, bool int64, double scale = 1,
                         int64_t offset = 0, int32_t usableColumns = -1) {
  std::vector<double> costs;
  std::vector<int64_t> integers;
  std::vector<int32_t> starts = {0};
  std::vector<int32_t> indices;
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < columns; ++j) {
      const double cost = scale * static_cast<double>((i * 37 + j * 11) % 23);
      if (sparse && (i + 2 * j) % 3 == 1 && i != j) continue;
      if (usableColumns >= 0 && j >= usableColumns) continue;
      costs.push_back(cost);
      if (int64) integers.push_back(static_cast<int64_t>(cost) + offset);
      indices.push_back(j);
    }
    starts.push_back(static_cast<int32_t>(indices.size()));
  }
  const std::size_t room =
      static_cast<std::size_t>(rows) + static_cast<std::size_t>(columns);
  SweepCase sweep{
      "Assignment" + std::move(name), room, true, [=](int32_t* output) {
        int32_t* rowOfColumn = output + rows;
        if (sparse) {
          return int64 ? MinimumCostSparseAssignmentInt64(
                             rows, columns, starts.data(), indices.data(),
                             integers.data(), 0, output, rowOfColumn)
                       : MinimumCostSparseAssignment(
                             rows, columns, starts.data(), indices.data(),
                             costs.data(), 0, output, rowOfColumn);
        }
        return int64
                   ? MinimumCostAssignmentInt64(rows, columns, integers.data(),
                                                0, output, rowOfColumn)
                   : MinimumCostAssignment(rows, columns, costs.data(), 0,
                                           output, rowOfColumn);
      }};
  sweep.outOfMemory = GRAPHOPT_ASSIGNMENT_OUT_OF_MEMORY;
  return sweep;
}

struct Expected {
  SweepCase sweep;
  int32_t returned;  // without a failure (0 for the matrix export)
};

void PrintTo(const Expected& value, std::ostream* out) {
  *out << value.sweep.name;
}

std::vector<Expected> SweepCases() {
  return {
      {MatchingCase("GreedyOnly", {2, {{0, 0, 1}, {1, 1, 1}, {0, 1, 3}}}), 1},
      {MatchingCase("OnePotentialChange",
                    {3,
                     {{0, 1, 5}, {1, 0, 7}, {1, 1, 1}, {1, 2, 4}, {2, 0, 9},
                      {2, 1, 2}}}),
       1},
      {MatchingCase("FailedSearch",
                    {3, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {2, 2, 1}}}),
       0},
      {MatchingCase("NodeWithoutEdge", {3, {{0, 0, 1}, {1, 1, 1}, {2, 1, 1}}}),
       0},
      {MatchingCase("ManySearches", PlantedMatching(60)), 1},

      {PathCase("GreedyOnly", {3, {{0, 1, 0}, {1, 2, 0}, {2, 0, 0}}}), 1},
      // parking, a cut and a second attempt
      {PathCase("AttemptsAndACut", FOUR_NODE_PATH_RUN), 1},
      {PathCase("EveryCandidateFails",
                {6,
                 {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 0, 0}, {4, 5, 0},
                  {5, 4, 0}}}),
       0},
      {PathCase("NodeWithoutEdge", {3, {{0, 1, 0}, {1, 0, 0}, {2, 0, 0}}}), 0},
      // long attempts: the queue, the touched list and the slack heap grow
      {PathCase("ManyAttempts", PlantedCycleInstance(120, 0.05, 1000, 5)), 1},

      // a valid start, its descent and kicks with their journal
      {ImproveCase("Kicks", PlantedCycleInstance(40, 0.3, 1000, 6), {},
                   std::vector<int32_t>(40, -1), 2),
       1},
      // two cycles merged into one
      {ImproveCase("PatchedCycles", FOUR_NODE_PATH_RUN, {}, {2, 3, 0, 1}, 1),
       1},
      // the start reordered to keep precedences, then the path solver's
      // start for something that is no permutation
      {ImproveCase("PrecedenceRepair", PlantedCycleInstance(12, 0.5, 100, 7),
                   {0, 1, 2, 3, 4, 5, 6, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0},
                   1),
       1},
      // the path solver finds nothing and the greedy start misses a link:
      // the depth-first search finds the path
      {ImproveCase("Backtracking",
                   {6,
                    {{4, 5, 486}, {4, 3, 334}, {0, 3, 784}, {2, 3, 527},
                     {2, 1, 849}, {0, 2, 913}, {3, 0, 816}, {5, 2, 100},
                     {4, 0, 866}, {5, 1, 385}, {3, 2, 124}, {1, 5, 298},
                     {0, 2, 401}, {1, 3, 478}, {0, 1, 183}, {0, 4, 373},
                     {1, 0, 563}, {1, 3, 181}, {2, 3, 316}, {2, 5, 739}}},
                   {}, std::vector<int32_t>(6, -1), 0),
       1},
      {ImproveCase("PrecedenceCycle", FOUR_NODE_PATH_RUN, {0, 1, 1, 0},
                   FOUR_NODE_PATH_SUCCESSORS, 0),
       0},

      // column reduction, transfer, row reduction and searches; wide and
      // tall shapes; the wider work types; the sparse copy, its transpose
      // and the growth of the search's heap and lists
      {AssignmentCase("DenseSquare", 30, 30, false, false), 1},
      {AssignmentCase("DenseWide", 12, 40, false, false), 1},
      {AssignmentCase("DenseTall", 40, 12, false, false), 1},
      {AssignmentCase("DenseLongDouble", 20, 20, false, false, 1e306), 1},
      {AssignmentCase("DenseInt64", 25, 25, false, true), 1},
      {AssignmentCase("DenseInt128", 20, 30, false, true, 1, int64_t{1} << 62),
       1},
      {AssignmentCase("SparseSquare", 30, 30, true, false), 1},
      {AssignmentCase("SparseWide", 12, 40, true, false), 1},
      {AssignmentCase("SparseTall", 40, 12, true, true), 1},
      {AssignmentCase("SparseInt128", 30, 30, true, true, 1, int64_t{1} << 62),
       1},
      // the search of the third row finds no free column
      {AssignmentCase("SparseInfeasible", 3, 6, true, false, 1, 0, 2), 0},

      // two branches below node 0, and a free node 5 that forms a chain of
      // its own: several chains, a table with entries, many marks
      {SuccessorsCase("Branches", 6, {{0, 1}, {0, 2}, {2, 3}, {2, 4}}), 0},
  };
}

class AllocationFailure : public testing::TestWithParam<Expected> {};

TEST_P(AllocationFailure, EveryFailedAllocationGivesNothingAndReleasesAll) {
  const SweepCase& c = GetParam().sweep;
  const Outcome normal = CallCounting(c, 0);
  if (c.returns) {
    EXPECT_EQ(normal.returned, GetParam().returned);
  }
  EXPECT_EQ(normal.leaked, 0);
  const std::vector<int32_t> untouched(c.room + 1, kGuard);
  if (!c.returns) {
    ASSERT_NE(normal.buffer, untouched) << "a call without failure writes";
  }
  RecordProperty("allocations", std::to_string(normal.allocationCount));
  ASSERT_GT(normal.allocationCount, 0);
  for (long long k = 1; k <= normal.allocationCount; ++k) {
    SCOPED_TRACE("failing allocation " + std::to_string(k) + " of " +
                 std::to_string(normal.allocationCount));
    const Outcome failed = CallCounting(c, k);
    EXPECT_EQ(failed.leaked, 0);
    if (failed.failedNothrow) {
      EXPECT_EQ(failed.returned, normal.returned);
      EXPECT_EQ(failed.buffer, normal.buffer);
    } else {
      EXPECT_EQ(failed.returned, c.outOfMemory);
      EXPECT_EQ(failed.buffer, untouched);
    }
  }
  // past the last allocation nothing fails
  const Outcome after = CallCounting(c, normal.allocationCount + 1);
  EXPECT_EQ(after.returned, normal.returned);
  EXPECT_EQ(after.buffer, normal.buffer);
  EXPECT_EQ(after.leaked, 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, AllocationFailure,
                         testing::ValuesIn(SweepCases()),
                         [](const testing::TestParamInfo<Expected>& test) {
                           return test.param.sweep.name;
                         });

// Fewer usable edges than nodes: the matching export and the path
// improvement answer 0 before any
// array of n elements exists, so no block larger than the copy of the edges
// is asked for, whatever n is. Records whose ends lie outside the graph do
// not count as usable edges.
TEST(AllocationSize, HugeNodeCountWithFewEdgesAllocatesNothingOfSizeN) {
  std::vector<Edge> outOfRange;
  for (int32_t k = 0; k < 1000; ++k) outOfRange.push_back({k, -1, 0});
  const std::vector<Edge> diagonal = {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}};
  const Instance cases[] = {
      {std::numeric_limits<int32_t>::max(), diagonal},
      {1 << 30, diagonal},
      {1000000, {{0, 0, 1}}},
      {1 << 30, outOfRange},
  };
  for (const Instance& instance : cases) {
    SCOPED_TRACE("n = " + std::to_string(instance.n) + ", " +
                 std::to_string(instance.edges.size()) + " edges");
    // the result buffer is never written on 0: one element is room enough
    const SweepCase call{"", 1, true, [&instance](int32_t* result) {
                           return HungarianMinimumWeightPerfectMatching(
                               instance.n,
                               static_cast<int32_t>(instance.edges.size()),
                               instance.edges.data(), result);
                         }};
    const Outcome outcome = CallCounting(call, 0);
    EXPECT_EQ(outcome.returned, 0);
    EXPECT_EQ(outcome.buffer, std::vector<int32_t>(2, kGuard));
    EXPECT_LE(allocations.largest, instance.edges.size() * sizeof(Edge));
    EXPECT_EQ(outcome.leaked, 0);
    // the path improvement answers before it reads the n entries of
    // `successors`, so one element is room enough there too
    const SweepCase improve{"", 1, true, [&instance](int32_t* successors) {
                              return ImproveHamiltonianPath(
                                  instance.n,
                                  static_cast<int32_t>(instance.edges.size()),
                                  instance.edges.data(), 0, nullptr,
                                  GRAPHOPT_DEFAULT_EFFORT, successors);
                            }};
    const Outcome improved = CallCounting(improve, 0);
    EXPECT_EQ(improved.returned, 0);
    EXPECT_EQ(improved.buffer, std::vector<int32_t>(2, kGuard));
    EXPECT_LE(allocations.largest, instance.edges.size() * sizeof(Edge));
    EXPECT_EQ(improved.leaked, 0);
  }
}

}  // namespace
