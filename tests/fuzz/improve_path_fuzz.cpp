// SPDX-License-Identifier: MIT
// Fuzz target of ImproveHamiltonianPath. The search is a heuristic, so 0
// proves nothing about a graph with valid precedences; what every call must
// do: return 0 for negative sizes and for precedences that name a node
// outside the graph or one node twice, put node n - 1 first or form a
// cycle; leave `successors` as it was on 0; and on 1 hold one cycle through
// all nodes over given edges, read from node n - 1 as a path that keeps
// every precedence, costing no more than the start when that was such a
// path. The same call again gives the same answer.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cost_graph/cost_graph.h"
#include "fuzz_support.h"
#include "result_check.h"

namespace {

using graphopt_fuzz::Fail;
using graphopt_fuzz::ImproveCase;

// Whether the precedences are ones a path can keep at all: every node in
// range, two different nodes, node n - 1 never first, no cycle.
bool PrecedencesAreValid(const ImproveCase& input) {
  const int32_t n = input.graph.n;
  const std::vector<int32_t>& pairs = input.precedences;
  std::vector<std::vector<int32_t>> later(static_cast<std::size_t>(n > 0 ? n : 0));
  std::vector<int32_t> waiting(later.size(), 0);
  for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
    const int32_t before = pairs[k];
    const int32_t after = pairs[k + 1];
    if (before < 0 || before >= n || after < 0 || after >= n) return false;
    if (before == after || before == n - 1) return false;
    later[before].push_back(after);
    ++waiting[after];
  }
  std::vector<int32_t> ready;
  for (int32_t x = 0; x < n; ++x) {
    if (waiting[x] == 0) ready.push_back(x);
  }
  for (std::size_t k = 0; k < ready.size(); ++k) {
    for (const int32_t y : later[ready[k]]) {
      if (--waiting[y] == 0) ready.push_back(y);
    }
  }
  return static_cast<int32_t>(ready.size()) == n;
}

// The cost of `successors` as one cycle over edges ending its path at node
// n - 1 and keeping every precedence; nothing when it is not.
std::optional<int64_t> PathCost(const ImproveCase& input,
                                const std::vector<int32_t>& successors) {
  const int32_t n = input.graph.n;
  const std::vector<Edge> edges = input.graph.PassedEdges();
  if (!graphopt_test::ImprovedPathFault(n, edges, input.precedences, successors)
           .empty()) {
    return {};
  }
  std::map<std::pair<int32_t, int32_t>, int64_t> cheapest;
  for (const Edge& e : edges) {
    if (!graphopt::EntersCostGraph(e, n, graphopt::SelfEdges::kIgnore)) continue;
    const auto key = std::make_pair(e.leftNode, e.rightNode);
    const auto found = cheapest.find(key);
    if (found == cheapest.end() || e.cost < found->second) cheapest[key] = e.cost;
  }
  int64_t cost = 0;
  for (int32_t x = 0; x < n; ++x) cost += cheapest.at({x, successors[x]});
  return cost;
}

int32_t Call(graphopt_fuzz::ImproveExport* improve, const ImproveCase& input,
             std::vector<int32_t>& successors, const uint8_t* data,
             std::size_t size) {
  const graphopt_fuzz::GraphCase& graph = input.graph;
  // buffers of exactly the sizes the contract names
  std::vector<Edge> edges(graph.edges);
  if (graph.edgeCount >= 0) edges.resize(graph.edgeCount);
  const std::vector<int32_t> pairs = input.precedences;
  successors = input.start;
  const int32_t returned = improve(
      graph.n, graph.edgeCount, graph.nullEdges ? nullptr : edges.data(),
      input.precedenceCount, input.nullPrecedences ? nullptr : pairs.data(),
      input.effort, successors.empty() ? nullptr : successors.data());
  if (returned != 0 && returned != 1) {
    Fail("returned " + std::to_string(returned) + ", not 0 or 1",
         input.Describe(), data, size);
  }
  if (returned == 0 && successors != input.start) {
    Fail("returned 0 but wrote `successors`", input.Describe(), data, size);
  }
  return returned;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  graphopt_fuzz::Library();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static auto* const improve =
      graphopt_fuzz::Export<graphopt_fuzz::ImproveExport>(
          "ImproveHamiltonianPath");
  static auto* const path = graphopt_fuzz::Export<graphopt_fuzz::GraphExport>(
      "HungarianMinimumWeightHamiltonianPath");
  const ImproveCase input = graphopt_fuzz::DecodeImprove(data, size, path);
  std::vector<int32_t> result;
  const int32_t returned = Call(improve, input, result, data, size);
  std::vector<int32_t> again;
  if (Call(improve, input, again, data, size) != returned || again != result) {
    Fail("a second identical call answered differently", input.Describe(), data,
         size);
  }
  if (returned == 1 && (input.hostile || !PrecedencesAreValid(input))) {
    Fail("gave 1 for a negative size or impossible precedences",
         input.Describe(), data, size);
  }
  if (returned == 1) {
    const std::optional<int64_t> cost = PathCost(input, result);
    if (!cost) {
      Fail("the result is no path over edges keeping every precedence: " +
               graphopt_fuzz::IntList(result.data(), result.size()),
           input.Describe(), data, size);
    }
    const std::optional<int64_t> startCost = PathCost(input, input.start);
    if (startCost && *cost > *startCost) {
      Fail("the result costs " + std::to_string(*cost) + ", the start " +
               std::to_string(*startCost),
           input.Describe(), data, size);
    }
  }
  return 0;
}
