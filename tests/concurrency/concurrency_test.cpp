// SPDX-License-Identifier: MIT
// Many host threads calling the exports at the same moment, on different
// inputs and on one shared input: every call must give exactly what the same
// call gives on a single thread. Large path inputs, each thread with its own
// buffer, run side by side as well. The library is loaded at run time and its
// exports are resolved by name, as a host does. ThreadSanitizer runs this in
// CI (see .ci/steps/10-sanitizers.sh).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <latch>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "graphopt.h"
#include "loaded_library.h"
#include "planted_instances.h"
#include "result_check.h"

namespace {

using GraphExport = int32_t(int32_t, int32_t, const Edge*, int32_t*);
using SuccessorsExport = void(int32_t, const int32_t*, int32_t*);
using MagicExport = int32_t();
using ImproveExport = int32_t(int32_t, int32_t, const Edge*, int32_t,
                              const int32_t*, int32_t, int32_t*);
using DenseAssignmentExport = decltype(MinimumCostAssignment);
using SparseAssignmentExport = decltype(MinimumCostSparseAssignmentInt64);

constexpr int kThreads = 24;
constexpr int kRounds = 3;
constexpr int kInputsPerExport = 6;
constexpr int32_t kUntouched = -99;

struct GraphInput {
  int32_t n;
  std::vector<Edge> edges;
};

// A planted permutation (for the path problem a Hamiltonian cycle) under
// random extra edges, so most inputs have a solution; every third input has
// a node without incoming edge, so some calls give 0.
GraphInput RandomGraph(uint32_t seed, int32_t n, bool cycle) {
  std::mt19937 random(seed);
  std::vector<int32_t> order(n);
  for (int32_t i = 0; i < n; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  GraphInput input{n, {}};
  std::uniform_int_distribution<int32_t> node(0, n - 1);
  std::uniform_int_distribution<int32_t> cost(-1000, 1000);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t to = cycle ? order[(k + 1) % n] : order[k];
    input.edges.push_back(Edge{order[k], to, cost(random)});
  }
  for (int32_t k = 0; k < 5 * n; ++k) {
    input.edges.push_back(Edge{node(random), node(random), cost(random)});
  }
  if (seed % 3 == 2) {
    const int32_t isolated = node(random);
    std::erase_if(input.edges, [isolated](const Edge& e) {
      return e.rightNode == isolated;
    });
  }
  return input;
}

// Random acyclic constraints along a shuffled order, with a cycle in every
// fourth matrix.
std::vector<int32_t> RandomConstraints(uint32_t seed, int32_t n) {
  std::mt19937 random(seed);
  std::vector<int32_t> rank(n);
  for (int32_t i = 0; i < n; ++i) rank[i] = i;
  std::shuffle(rank.begin(), rank.end(), random);
  std::bernoulli_distribution constrained(0.05);
  std::vector<int32_t> constraints(static_cast<std::size_t>(n) * n, 0);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      if (rank[i] < rank[j] && constrained(random)) {
        constraints[static_cast<std::size_t>(i) * n + j] = 1;
      }
    }
  }
  if (seed % 4 == 3) constraints[1] = constraints[n] = 1;  // 0 <-> 1
  return constraints;
}

// What one call left: its return value and the whole output buffer.
struct Outcome {
  int32_t returned;
  std::vector<int32_t> output;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome CallGraph(GraphExport* function, const GraphInput& input) {
  Outcome outcome{0, std::vector<int32_t>(input.n, kUntouched)};
  outcome.returned = function(input.n, static_cast<int32_t>(input.edges.size()),
                              input.edges.data(), outcome.output.data());
  return outcome;
}

Outcome CallSuccessors(SuccessorsExport* function, int32_t n,
                       const std::vector<int32_t>& constraints) {
  Outcome outcome{0, std::vector<int32_t>(constraints.size(), 0)};
  function(n, constraints.data(), outcome.output.data());
  return outcome;
}

// A path improvement problem: a graph, precedences (pairs, possibly none
// or impossible ones) and the start the buffer holds.
struct ImproveInput {
  GraphInput graph;
  std::vector<int32_t> precedences;
  std::vector<int32_t> start;
  int32_t effort;
};

// Planted-cycle graphs; every other input has a few random precedences
// between low-numbered and high-numbered nodes, which may or may not be
// feasible; the start is the path export's links or, for every third
// input, no permutation at all.
std::vector<ImproveInput> ImproveInputs(GraphExport* path) {
  std::vector<ImproveInput> inputs;
  for (int k = 0; k < kInputsPerExport; ++k) {
    ImproveInput input{RandomGraph(3000u + k, 60, true), {}, {}, k % 2};
    std::mt19937 random(4000u + k);
    std::uniform_int_distribution<int32_t> low(0, 29);
    std::uniform_int_distribution<int32_t> high(30, 59);
    if (k % 2 == 1) {
      for (int pair = 0; pair < 4; ++pair) {
        input.precedences.push_back(low(random));
        input.precedences.push_back(high(random));
      }
    }
    input.start.assign(60, kUntouched);
    if (k % 3 != 0) {
      path(60, static_cast<int32_t>(input.graph.edges.size()),
           input.graph.edges.data(), input.start.data());
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

Outcome CallImprove(ImproveExport* function, const ImproveInput& input) {
  Outcome outcome{0, input.start};
  outcome.returned = function(
      input.graph.n, static_cast<int32_t>(input.graph.edges.size()),
      input.graph.edges.data(),
      static_cast<int32_t>(input.precedences.size() / 2),
      input.precedences.data(), input.effort, outcome.output.data());
  return outcome;
}

// One kind of call: how to make it on input k, and its single-threaded
// outcomes.
struct Workload {
  std::string name;
  std::function<Outcome(int)> call;
  std::vector<Outcome> expected;
};

class Concurrency : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(library_.loaded()) << library_.error(); }

  template <typename Function>
  Function* Resolve(const char* name) {
    return library_.Resolve<Function>(name);
  }

  // The outcome of every input on this thread, then kThreads threads
  // released together, each calling every workload kRounds times on a
  // different input (k = thread + round) and on input 0, which all threads
  // share.
  void RunAtOnce(std::vector<Workload>& workloads) {
    for (Workload& workload : workloads) {
      for (int k = 0; k < kInputsPerExport; ++k) {
        workload.expected.push_back(workload.call(k));
      }
    }
    std::mutex failuresMutex;
    std::vector<std::string> failures;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round) {
          for (const Workload& workload : workloads) {
            for (const int k : {(t + round) % kInputsPerExport, 0}) {
              if (workload.call(k) == workload.expected[k]) continue;
              std::lock_guard<std::mutex> lock(failuresMutex);
              failures.push_back(workload.name + " input " + std::to_string(k) +
                                 " on thread " + std::to_string(t) + " round " +
                                 std::to_string(round));
            }
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& failure : failures) {
      ADD_FAILURE() << failure << " differs from the single-threaded result";
    }
  }

  graphopt_test::LoadedLibrary library_{GRAPHOPT_LIBRARY_PATH};
};

std::vector<GraphInput> GraphInputs(bool cycle) {
  std::vector<GraphInput> inputs;
  for (int k = 0; k < kInputsPerExport; ++k) {
    inputs.push_back(RandomGraph(1000u + k, cycle ? 120 : 300, cycle));
  }
  return inputs;
}

constexpr int32_t kMatrixNodes = 90;

std::vector<std::vector<int32_t>> MatrixInputs() {
  std::vector<std::vector<int32_t>> inputs;
  for (int k = 0; k < kInputsPerExport; ++k) {
    inputs.push_back(RandomConstraints(2000u + k, kMatrixNodes));
  }
  return inputs;
}

Workload MatchingWorkload(GraphExport* function,
                          const std::vector<GraphInput>& inputs) {
  return {"HungarianMinimumWeightPerfectMatching",
          [function, &inputs](int k) { return CallGraph(function, inputs[k]); },
          {}};
}

Workload PathWorkload(GraphExport* function,
                      const std::vector<GraphInput>& inputs) {
  return {"HungarianMinimumWeightHamiltonianPath",
          [function, &inputs](int k) { return CallGraph(function, inputs[k]); },
          {}};
}

Workload SuccessorsWorkload(SuccessorsExport* function,
                            const std::vector<std::vector<int32_t>>& inputs) {
  return {"IdentifyPotentialSuccessorsFromTopologicalConstraints",
          [function, &inputs](int k) {
            return CallSuccessors(function, kMatrixNodes, inputs[k]);
          },
          {}};
}

Workload ImproveWorkload(ImproveExport* function,
                         const std::vector<ImproveInput>& inputs) {
  return {"ImproveHamiltonianPath",
          [function, &inputs](int k) { return CallImprove(function, inputs[k]); },
          {}};
}

// Assignment problems: dense float64 matrices of three shapes (square, wide,
// tall) with some forbidden pairs, and sparse int64 ones of a few entries
// per row, some without an assignment. The output holds columnOfRow, then
// rowOfColumn.
struct AssignmentInput {
  int32_t rows;
  int32_t columns;
  std::vector<double> costs;
  std::vector<int32_t> rowStarts;
  std::vector<int32_t> columnIndices;
  std::vector<int64_t> integerCosts;
};

std::vector<AssignmentInput> AssignmentInputs() {
  std::vector<AssignmentInput> inputs;
  const int32_t shapes[3][2] = {{150, 150}, {80, 200}, {200, 80}};
  for (int k = 0; k < kInputsPerExport; ++k) {
    std::mt19937 random(5000u + k);
    AssignmentInput input{shapes[k % 3][0], shapes[k % 3][1], {}, {0}, {}, {}};
    std::uniform_real_distribution<double> unit(0, 1);
    for (int32_t i = 0; i < input.rows; ++i) {
      for (int32_t j = 0; j < input.columns; ++j) {
        const double u = unit(random);
        input.costs.push_back(u < 0.1 ? std::numeric_limits<double>::infinity()
                                      : u * 1000);
        if (unit(random) < (k % 2 == 0 ? 0.05 : 0.02)) {
          input.columnIndices.push_back(j);
          input.integerCosts.push_back(static_cast<int64_t>(random()) << 20);
        }
      }
      input.rowStarts.push_back(
          static_cast<int32_t>(input.columnIndices.size()));
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

Outcome CallDenseAssignment(DenseAssignmentExport* function,
                            const AssignmentInput& input) {
  Outcome outcome{0,
                  std::vector<int32_t>(input.rows + input.columns, kUntouched)};
  outcome.returned =
      function(input.rows, input.columns, input.costs.data(), 0,
               outcome.output.data(), outcome.output.data() + input.rows);
  return outcome;
}

Outcome CallSparseAssignment(SparseAssignmentExport* function,
                             const AssignmentInput& input) {
  Outcome outcome{0,
                  std::vector<int32_t>(input.rows + input.columns, kUntouched)};
  outcome.returned =
      function(input.rows, input.columns, input.rowStarts.data(),
               input.columnIndices.data(), input.integerCosts.data(), 1,
               outcome.output.data(), outcome.output.data() + input.rows);
  return outcome;
}

Workload DenseAssignmentWorkload(DenseAssignmentExport* function,
                                 const std::vector<AssignmentInput>& inputs) {
  return {"MinimumCostAssignment",
          [function, &inputs](int k) {
            return CallDenseAssignment(function, inputs[k]);
          },
          {}};
}

Workload SparseAssignmentWorkload(SparseAssignmentExport* function,
                                  const std::vector<AssignmentInput>& inputs) {
  return {"MinimumCostSparseAssignmentInt64",
          [function, &inputs](int k) {
            return CallSparseAssignment(function, inputs[k]);
          },
          {}};
}

Workload MagicWorkload(MagicExport* function) {
  return {"GetMagicNumber",
          [function](int) {
            return Outcome{function(), {}};
          },
          {}};
}

TEST_F(Concurrency, PerfectMatchingOnManyThreads) {
  auto* matching =
      Resolve<GraphExport>("HungarianMinimumWeightPerfectMatching");
  ASSERT_NE(matching, nullptr);
  const std::vector<GraphInput> inputs = GraphInputs(false);
  std::vector<Workload> workloads = {MatchingWorkload(matching, inputs)};
  RunAtOnce(workloads);
}

TEST_F(Concurrency, HamiltonianPathOnManyThreads) {
  auto* path = Resolve<GraphExport>("HungarianMinimumWeightHamiltonianPath");
  ASSERT_NE(path, nullptr);
  const std::vector<GraphInput> inputs = GraphInputs(true);
  std::vector<Workload> workloads = {PathWorkload(path, inputs)};
  RunAtOnce(workloads);
}

TEST_F(Concurrency, PotentialSuccessorsOnManyThreads) {
  auto* successors = Resolve<SuccessorsExport>(
      "IdentifyPotentialSuccessorsFromTopologicalConstraints");
  ASSERT_NE(successors, nullptr);
  const std::vector<std::vector<int32_t>> inputs = MatrixInputs();
  std::vector<Workload> workloads = {SuccessorsWorkload(successors, inputs)};
  RunAtOnce(workloads);
}

TEST_F(Concurrency, ImproveHamiltonianPathOnManyThreads) {
  auto* path = Resolve<GraphExport>("HungarianMinimumWeightHamiltonianPath");
  auto* improve = Resolve<ImproveExport>("ImproveHamiltonianPath");
  ASSERT_NE(path, nullptr);
  ASSERT_NE(improve, nullptr);
  const std::vector<ImproveInput> inputs = ImproveInputs(path);
  std::vector<Workload> workloads = {ImproveWorkload(improve, inputs)};
  RunAtOnce(workloads);
}

TEST_F(Concurrency, AssignmentOnManyThreads) {
  auto* dense = Resolve<DenseAssignmentExport>("MinimumCostAssignment");
  auto* sparse =
      Resolve<SparseAssignmentExport>("MinimumCostSparseAssignmentInt64");
  ASSERT_NE(dense, nullptr);
  ASSERT_NE(sparse, nullptr);
  const std::vector<AssignmentInput> inputs = AssignmentInputs();
  std::vector<Workload> workloads = {DenseAssignmentWorkload(dense, inputs),
                                     SparseAssignmentWorkload(sparse, inputs)};
  RunAtOnce(workloads);
  // both kinds of answer are among the single-threaded ones
  int solved = 0;
  for (const Outcome& outcome : workloads[1].expected)
    solved += outcome.returned;
  EXPECT_GT(solved, 0);
  EXPECT_LT(solved, kInputsPerExport);
}

// Every export at once, interleaved on every thread.
TEST_F(Concurrency, AllExportsAtOnce) {
  auto* matching =
      Resolve<GraphExport>("HungarianMinimumWeightPerfectMatching");
  auto* path = Resolve<GraphExport>("HungarianMinimumWeightHamiltonianPath");
  auto* successors = Resolve<SuccessorsExport>(
      "IdentifyPotentialSuccessorsFromTopologicalConstraints");
  auto* magic = Resolve<MagicExport>("GetMagicNumber");
  auto* improve = Resolve<ImproveExport>("ImproveHamiltonianPath");
  auto* denseAssignment =
      Resolve<DenseAssignmentExport>("MinimumCostAssignment");
  auto* sparseAssignment =
      Resolve<SparseAssignmentExport>("MinimumCostSparseAssignmentInt64");
  ASSERT_NE(improve, nullptr);
  ASSERT_NE(denseAssignment, nullptr);
  ASSERT_NE(sparseAssignment, nullptr);
  ASSERT_NE(matching, nullptr);
  ASSERT_NE(path, nullptr);
  ASSERT_NE(successors, nullptr);
  ASSERT_NE(magic, nullptr);
  const std::vector<GraphInput> matchingInputs = GraphInputs(false);
  const std::vector<GraphInput> pathInputs = GraphInputs(true);
  const std::vector<std::vector<int32_t>> matrixInputs = MatrixInputs();
  const std::vector<ImproveInput> improveInputs = ImproveInputs(path);
  const std::vector<AssignmentInput> assignmentInputs = AssignmentInputs();
  std::vector<Workload> workloads = {
      MatchingWorkload(matching, matchingInputs), MagicWorkload(magic),
      PathWorkload(path, pathInputs),
      SuccessorsWorkload(successors, matrixInputs),
      ImproveWorkload(improve, improveInputs),
      DenseAssignmentWorkload(denseAssignment, assignmentInputs),
      SparseAssignmentWorkload(sparseAssignment, assignmentInputs)};
  RunAtOnce(workloads);
  EXPECT_EQ(workloads[1].expected[0].returned, GRAPHOPT_MAGIC_NUMBER);
}

// Planted-cycle instances of a few thousand nodes: each solved once on this
// thread (a permutation over the instance's edges), then by several threads
// at the same time, each starting at another instance; every call must give
// the first answer.
TEST_F(Concurrency, LargeHamiltonianPathInputsSideBySide) {
  auto* path = Resolve<GraphExport>("HungarianMinimumWeightHamiltonianPath");
  ASSERT_NE(path, nullptr);
  std::vector<GraphInput> inputs;
  std::vector<Outcome> expected;
  for (uint32_t k = 0; k < 4; ++k) {
    const graphopt_test::Instance instance = graphopt_test::PlantedCycleInstance(
        static_cast<int32_t>(1500 + 500 * k), 3.0 / 1000, k % 2 == 0 ? 3 : 1000,
        99 + k);
    inputs.push_back({instance.n, instance.edges});
    expected.push_back(CallGraph(path, inputs.back()));
    ASSERT_EQ(expected.back().returned, 1) << "n = " << instance.n;
    ASSERT_EQ(graphopt_test::PermutationFault(instance.n, instance.edges,
                                              graphopt::SelfEdges::kIgnore,
                                              expected.back().output),
              "")
        << "n = " << instance.n;
  }
  constexpr int kLargeThreads = 8;
  std::vector<std::vector<Outcome>> results(kLargeThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kLargeThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < inputs.size(); ++k) {
        results[t].push_back(CallGraph(path, inputs[(k + t) % inputs.size()]));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kLargeThreads; ++t) {
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      EXPECT_TRUE(results[t][k] == expected[(k + t) % inputs.size()])
          << "thread " << t << ", instance " << (k + t) % inputs.size();
    }
  }
}

}  // namespace
