// HungarianMinimumWeightHamiltonianPath as a host calls it: linked, and
// loaded from the built file and resolved by name. What it writes, what it
// leaves alone, and that concurrent calls give the same answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "graphopt.h"
#include "loaded_library.h"
#include "path_instances.h"

namespace {

using graphopt_test::DrawPathInstance;
using graphopt_test::LinkFault;
using graphopt_test::LoadedLibrary;
using graphopt_test::Pasteable;
using graphopt_test::PathInstance;
using graphopt_test::PathInstanceShape;

using PathExport = decltype(HungarianMinimumWeightHamiltonianPath);

constexpr int32_t kUntouched = 0x5a5a5a5a;

struct BoundaryCase {
  const char* name;
  int32_t n;
  int32_t edgeCount;  // of `edges`, unless negative
  std::vector<Edge> edges;
  int32_t returned;
  std::vector<int32_t> result;  // written when returned is 1
};

const BoundaryCase kCases[] = {
    {"NoNodes", 0, 2, {{0, 1, 1}, {1, 0, 1}}, 0, {}},
    {"NoNodesNoEdges", 0, 0, {}, 0, {}},
    // the only possible edge joins node 0 to itself
    {"OneNodeSelfEdge", 1, 1, {{0, 0, 5}}, 0, {}},
    {"TwoNodes", 2, 2, {{0, 1, 1}, {1, 0, 1}}, 1, {1, 0}},
    // node 0 has no incoming edge and node 1 no outgoing one
    {"TwoNodesOneEdge", 2, 1, {{0, 1, 1}}, 0, {}},
    {"NoEdges", 3, 0, {}, 0, {}},
    // node 1 has only an incoming edge
    {"InnerNodeWithoutOutgoingEdge",
     3,
     4,
     {{0, 1, 1}, {0, 2, 1}, {2, 0, 1}, {1, 1, 0}},
     0,
     {}},
    // LAST_NODE has no outgoing edge: no node could begin the path
    {"LastNodeWithoutOutgoingEdge",
     3,
     3,
     {{0, 1, 1}, {1, 2, 1}, {1, 0, 1}},
     0,
     {}},
    // LAST_NODE has no incoming edge: the path cannot end there
    {"LastNodeWithoutIncomingEdge",
     3,
     3,
     {{0, 1, 1}, {1, 0, 1}, {2, 0, 1}},
     0,
     {}},
    // the records naming node 1's successor lie outside 0 .. n-1
    {"OnlyOutOfRangeOutgoingEdges",
     2,
     3,
     {{0, 1, 1}, {1, 2, 1}, {1, -1, 1}},
     0,
     {}},
    {"NegativeNodeCount", -1, 2, {{0, 1, 1}, {1, 0, 1}}, 0, {}},
    {"NegativeEdgeCount", 2, -1, {{0, 1, 1}, {1, 0, 1}}, 0, {}},
    {"FourNodeRun",
     4,
     7,
     {{0, 2, 2},
      {1, 0, 3},
      {1, 3, 1},
      {2, 0, 3},
      {2, 1, 0},
      {2, 3, 2},
      {3, 1, 4}},
     1,
     {2, 0, 3, 1}},
};

// Calls `solve` with a result buffer larger than n, filled with kUntouched,
// and checks that exactly result[0 .. n-1] is written on success and nothing
// otherwise.
void ExpectBoundaryCase(PathExport* solve, const BoundaryCase& c) {
  SCOPED_TRACE(c.name);
  const int32_t room = c.n > 0 ? c.n + 4 : 4;
  std::vector<int32_t> buffer(room, kUntouched);
  const Edge* edges = c.edges.empty() ? nullptr : c.edges.data();
  EXPECT_EQ(solve(c.n, c.edgeCount, edges, buffer.data()), c.returned);
  std::vector<int32_t> expected(room, kUntouched);
  std::copy(c.result.begin(), c.result.end(), expected.begin());
  EXPECT_EQ(buffer, expected);
}

TEST(HamiltonianPathExport, BoundaryCasesLinked) {
  for (const BoundaryCase& c : kCases) {
    ExpectBoundaryCase(&HungarianMinimumWeightHamiltonianPath, c);
  }
}

class LoadedExport : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.loaded())
        << GRAPHOPT_LIBRARY_PATH << ": " << library_.error();
    solve_ =
        library_.Resolve<PathExport>("HungarianMinimumWeightHamiltonianPath");
    ASSERT_NE(solve_, nullptr);
  }

  LoadedLibrary library_{GRAPHOPT_LIBRARY_PATH};
  PathExport* solve_ = nullptr;
};

TEST_F(LoadedExport, BoundaryCasesByName) {
  for (const BoundaryCase& c : kCases) ExpectBoundaryCase(solve_, c);
}

// Planted-cycle instances of a few thousand nodes, each solved once on this
// thread and then by several threads at the same time, each thread with its
// own buffer: every call must give the first answer.
TEST_F(LoadedExport, SameResultTwiceAndOnSeveralThreads) {
  std::mt19937 random(99);
  std::vector<PathInstance> instances;
  std::vector<std::vector<int32_t>> expected;
  for (int32_t k = 0; k < 4; ++k) {
    PathInstanceShape shape;
    shape.minimumNodes = 1500;
    shape.maximumNodes = 3000;
    shape.density = 6.0 / 2000;
    shape.plantCycle = true;
    shape.maximumCost = k % 2 == 0 ? 3 : 1000;
    instances.push_back(DrawPathInstance(random, shape));
    const PathInstance& instance = instances.back();
    std::vector<int32_t> result(instance.n, kUntouched);
    const int32_t edgeCount = static_cast<int32_t>(instance.edges.size());
    ASSERT_EQ(
        solve_(instance.n, edgeCount, instance.edges.data(), result.data()), 1)
        << Pasteable(instance);
    ASSERT_EQ(LinkFault(instance, result), "");
    std::vector<int32_t> again(instance.n, kUntouched);
    solve_(instance.n, edgeCount, instance.edges.data(), again.data());
    ASSERT_EQ(again, result);
    expected.push_back(result);
  }

  constexpr int32_t kThreads = 8;
  std::vector<std::vector<std::vector<int32_t>>> results(kThreads);
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < instances.size(); ++k) {
        // each thread starts at another instance, so different inputs run
        // side by side as well
        const PathInstance& instance =
            instances[(k + static_cast<std::size_t>(t)) % instances.size()];
        std::vector<int32_t> result(instance.n, kUntouched);
        solve_(instance.n, static_cast<int32_t>(instance.edges.size()),
               instance.edges.data(), result.data());
        results[t].push_back(std::move(result));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int32_t t = 0; t < kThreads; ++t) {
    for (std::size_t k = 0; k < instances.size(); ++k) {
      EXPECT_EQ(results[t][k],
                expected[(k + static_cast<std::size_t>(t)) % instances.size()])
          << "thread " << t << ", instance " << k;
    }
  }
}

}  // namespace
