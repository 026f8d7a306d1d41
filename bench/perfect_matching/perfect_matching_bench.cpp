// SPDX-License-Identifier: MIT
// Minimum-weight perfect matching: graphopt against LEMON's NetworkSimplex on
// the assignment as a min-cost flow, on seeded random instances that always
// have a perfect matching. Only the solver is timed: each instance is made
// (and written to the instance folder, for compare.py's SciPy run) before
// the benchmarks start.
//
//   perfect_matching_bench [--instance_dir=DIR] [--library=LABEL:PATH]...
//                          [benchmark flags]
//
// Every --library loads another build of the library at run time (e.g. an
// older one, for a before/after comparison in one run) and times its
// HungarianMinimumWeightPerfectMatching as LABEL/<instance>; its optimum must
// agree with graphopt's.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "graphopt.h"

#if defined(GRAPHOPT_BENCH_WITH_LEMON)
#include <lemon/network_simplex.h>
#include <lemon/smart_graph.h>
#endif

namespace {

struct Instance {
  std::string name;
  int32_t n = 0;
  std::vector<Edge> edges;
};

// Sparse: every left node gets an edge to its right node in a random
// permutation (so a perfect matching exists) and degree - 1 edges to other
// distinct right nodes drawn at random. Dense: every pair of nodes.
Instance MakeInstance(int32_t n, int32_t degree, int32_t maximumCost,
                      uint64_t seed) {
  Instance instance;
  instance.n = n;
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int32_t> cost(0, maximumCost);
  if (degree >= n) {
    instance.name = "dense/n=" + std::to_string(n);
    instance.edges.reserve(static_cast<std::size_t>(n) * n);
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < n; ++j) {
        instance.edges.push_back({i, j, cost(random)});
      }
    }
  } else {
    instance.name =
        "sparse/n=" + std::to_string(n) + "/degree=" + std::to_string(degree);
    std::vector<int32_t> planted(n);
    std::iota(planted.begin(), planted.end(), 0);
    std::shuffle(planted.begin(), planted.end(), random);
    std::uniform_int_distribution<int32_t> rightNode(0, n - 1);
    std::vector<int32_t> chosen;
    instance.edges.reserve(static_cast<std::size_t>(n) * degree);
    for (int32_t i = 0; i < n; ++i) {
      chosen.assign(1, planted[i]);
      while (static_cast<int32_t>(chosen.size()) < degree) {
        const int32_t j = rightNode(random);
        if (std::find(chosen.begin(), chosen.end(), j) == chosen.end()) {
          chosen.push_back(j);
        }
      }
      for (const int32_t j : chosen)
        instance.edges.push_back({i, j, cost(random)});
    }
  }
  instance.name += "/cost=" + std::to_string(maximumCost);
  return instance;
}

std::vector<Instance> MakeInstances() {
  std::vector<Instance> instances;
  uint64_t seed = 1;
  for (const int32_t maximumCost : {1000, 1000000}) {
    for (const int32_t n : {1000, 10000, 100000}) {
      for (const int32_t degree : {8, 32}) {
        instances.push_back(MakeInstance(n, degree, maximumCost, seed++));
      }
    }
    for (const int32_t n : {500, 2000}) {
      instances.push_back(MakeInstance(n, n, maximumCost, seed++));
    }
  }
  return instances;
}

// The edge-list format of `graphopt match`: N, then LEFT RIGHT COST lines.
void WriteInstance(const Instance& instance,
                   const std::filesystem::path& folder) {
  std::string fileName = instance.name;
  std::replace(fileName.begin(), fileName.end(), '/', '_');
  std::replace(fileName.begin(), fileName.end(), '=', '-');
  std::string text = std::to_string(instance.n) + "\n";
  for (const Edge& e : instance.edges) {
    text += std::to_string(e.leftNode) + ' ' + std::to_string(e.rightNode) +
            ' ' + std::to_string(e.cost) + '\n';
  }
  std::ofstream(folder / (fileName + ".edges"), std::ios::binary) << text;
}

// The optimal cost graphopt found per instance, for the peers to agree with.
std::map<std::string, int64_t> graphoptCost;

using MatchingExport = int32_t (*)(int32_t, int32_t, const Edge*, int32_t*);

// A build of the library loaded with --library.
struct LoadedLibrary {
  std::string label;
  MatchingExport solve = nullptr;
};

// Times one build's export on `instance`. The build linked into this program
// (label "graphopt") records the optimum; a loaded one must agree with it.
void SolveWithExport(benchmark::State& state, const Instance* instance,
                     const LoadedLibrary* library) {
  const MatchingExport solve = library != nullptr
                                   ? library->solve
                                   : &HungarianMinimumWeightPerfectMatching;
  std::vector<int32_t> result(instance->n);
  int32_t found = 0;
  for (auto _ : state) {
    found = solve(instance->n, static_cast<int32_t>(instance->edges.size()),
                  instance->edges.data(), result.data());
    benchmark::DoNotOptimize(result.data());
  }
  if (found != 1) {
    state.SkipWithError("no perfect matching found");
    return;
  }
  std::vector<int64_t> pairCost(instance->n, INT64_MAX);
  for (const Edge& e : instance->edges) {
    if (result[e.leftNode] == e.rightNode) {
      pairCost[e.leftNode] = std::min<int64_t>(pairCost[e.leftNode], e.cost);
    }
  }
  const int64_t cost =
      std::accumulate(pairCost.begin(), pairCost.end(), int64_t{0});
  if (library == nullptr) {
    graphoptCost[instance->name] = cost;
  } else {
    const auto it = graphoptCost.find(instance->name);
    if (it != graphoptCost.end() && it->second != cost) {
      state.SkipWithError((library->label + "'s optimum " +
                           std::to_string(cost) + " differs from graphopt's " +
                           std::to_string(it->second))
                              .c_str());
      return;
    }
  }
  state.counters["cost"] = static_cast<double>(cost);
  state.counters["edges"] = static_cast<double>(instance->edges.size());
}

// Loads LABEL:PATH; exits with a message when it cannot.
LoadedLibrary LoadLibrary(const std::string& argument) {
  const std::size_t colon = argument.find(':');
  if (colon == std::string::npos || colon == 0) {
    std::fprintf(stderr, "--library wants LABEL:PATH, got '%s'\n",
                 argument.c_str());
    std::exit(1);
  }
  LoadedLibrary library;
  library.label = argument.substr(0, colon);
  const std::string path = argument.substr(colon + 1);
  // RTLD_LOCAL keeps its symbols from standing in for this program's
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle != nullptr) {
    library.solve = reinterpret_cast<MatchingExport>(
        dlsym(handle, "HungarianMinimumWeightPerfectMatching"));
  }
  if (library.solve == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
    std::exit(1);
  }
  return library;
}

#if defined(GRAPHOPT_BENCH_WITH_LEMON)
// The assignment as a min-cost flow: supply 1 at every left node, demand 1
// at every right node, one arc of capacity 1 per edge.
void SolveWithLemon(benchmark::State& state, const Instance* instance) {
  using Graph = lemon::SmartDigraph;
  Graph graph;
  graph.reserveNode(2 * instance->n);
  graph.reserveArc(static_cast<int>(instance->edges.size()));
  std::vector<Graph::Node> nodes;
  for (int32_t k = 0; k < 2 * instance->n; ++k)
    nodes.push_back(graph.addNode());
  Graph::ArcMap<int64_t> cost(graph);
  Graph::NodeMap<int64_t> supply(graph);
  for (int32_t i = 0; i < instance->n; ++i) {
    supply[nodes[i]] = 1;
    supply[nodes[instance->n + i]] = -1;
  }
  for (const Edge& e : instance->edges) {
    const Graph::Arc arc =
        graph.addArc(nodes[e.leftNode], nodes[instance->n + e.rightNode]);
    cost[arc] = e.cost;
  }
  int64_t total = 0;
  bool optimal = true;
  for (auto _ : state) {
    lemon::NetworkSimplex<Graph, int64_t, int64_t> simplex(graph);
    simplex.costMap(cost).supplyMap(supply);
    optimal = simplex.run() == decltype(simplex)::OPTIMAL;
    total = simplex.totalCost<int64_t>();
    benchmark::DoNotOptimize(total);
  }
  if (!optimal) {
    state.SkipWithError("LEMON found no optimal flow");
    return;
  }
  const auto it = graphoptCost.find(instance->name);
  if (it != graphoptCost.end() && it->second != total) {
    state.SkipWithError(("LEMON's optimum " + std::to_string(total) +
                         " differs from graphopt's " +
                         std::to_string(it->second))
                            .c_str());
    return;
  }
  state.counters["cost"] = static_cast<double>(total);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = "matching_instances";
  static std::vector<LoadedLibrary> libraries;
  std::vector<char*> arguments;
  for (int k = 0; k < argc; ++k) {
    constexpr const char* kFlag = "--instance_dir=";
    constexpr const char* kLibraryFlag = "--library=";
    if (std::strncmp(argv[k], kFlag, std::strlen(kFlag)) == 0) {
      folder = argv[k] + std::strlen(kFlag);
    } else if (std::strncmp(argv[k], kLibraryFlag, std::strlen(kLibraryFlag)) ==
               0) {
      libraries.push_back(LoadLibrary(argv[k] + std::strlen(kLibraryFlag)));
    } else {
      arguments.push_back(argv[k]);
    }
  }
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

  static const std::vector<Instance> instances = MakeInstances();
  std::filesystem::create_directories(folder);
  for (const Instance& instance : instances) WriteInstance(instance, folder);
#if !defined(GRAPHOPT_BENCH_WITH_LEMON)
  std::fprintf(stderr,
               "LEMON is not installed (Debian liblemon-dev): only graphopt "
               "is measured\n");
#endif
  for (const Instance& instance : instances) {
    benchmark::RegisterBenchmark(("graphopt/" + instance.name).c_str(),
                                 SolveWithExport, &instance, nullptr)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const LoadedLibrary& library : libraries) {
      benchmark::RegisterBenchmark(
          (library.label + "/" + instance.name).c_str(), SolveWithExport,
          &instance, &library)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
#if defined(GRAPHOPT_BENCH_WITH_LEMON)
    benchmark::RegisterBenchmark(("lemon/" + instance.name).c_str(),
                                 SolveWithLemon, &instance)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#endif
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
