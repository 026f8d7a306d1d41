// SPDX-License-Identifier: MIT
// Hamiltonian path solver time on the TSPLIB asymmetric instances (with the
// tour cost over the published optimum) and on seeded random sparse directed
// graphs that contain a Hamiltonian cycle. Each timed run copies the edge
// list into the solver, as the export does, and solves.
//
// Two families time the exports as a host calls them:
//   planted/...  a planted Hamiltonian cycle and 8 arcs out of every node, the
//                path export beside the matching export on the same arcs
//   budget/...   tiles of a 5-node gadget whose searches keep closing cycles
//                until the cut budget of 32 * n is spent, beside a planted
//                graph of the same size that does not spend it
// With --baseline_library=FILE (a libgraphopt built from older code) the path
// export of that library runs on the same instances in the same process, under
// the name before/...
//
//   hamiltonian_path_bench [--atsp_dir=DIR] [--baseline_library=FILE]
//                          [benchmark flags]
//
// DIR defaults to data/atsp of the source tree; it holds the .atsp files
// (EXPLICIT, FULL_MATRIX) and optima.tsv. Without it only the random graphs
// run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "budget_gadgets.h"
#include "graphopt.h"
#include "hamiltonian_path/hamiltonian_path.h"
#include "hamiltonian_path/hamiltonian_path_state.h"
#include "loaded_library.h"
#include "planted_cycle.h"
#include "tsplib_matrix.h"

namespace {

struct Instance {
  std::string name;
  int32_t n = 0;
  std::vector<Edge> edges;
  int64_t optimum = 0;  // known optimal tour cost, 0 when unknown
};

// The TSPLIB matrix of `path` as the edges (i, j, entry) for i != j, or an
// instance with n = 0 when the file is not a full matrix.
Instance ReadTsplib(const std::filesystem::path& path) {
  graphopt_bench::TsplibMatrix matrix;
  if (!graphopt_bench::ReadTsplibMatrix(path, matrix)) return Instance{};
  Instance instance;
  instance.name = "atsp/" + path.stem().string();
  instance.n = matrix.n;
  instance.edges = graphopt_bench::MatrixEdges(matrix);
  return instance;
}

std::vector<Instance> ReadAtspInstances(const std::filesystem::path& folder) {
  std::map<std::string, int64_t> optima;
  std::ifstream table(folder / "optima.tsv");
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    int64_t n = 0;
    int64_t optimum = 0;
    if (fields >> name >> n >> optimum) optima[name] = optimum;
  }
  std::vector<Instance> instances;
  if (!std::filesystem::is_directory(folder)) return instances;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".atsp") continue;
    Instance instance = ReadTsplib(entry.path());
    if (instance.n == 0) continue;
    instance.optimum = optima[entry.path().stem().string()];
    instances.push_back(std::move(instance));
  }
  std::sort(instances.begin(), instances.end(),
            [](const Instance& a, const Instance& b) {
              return a.n != b.n ? a.n < b.n : a.name < b.name;
            });
  return instances;
}

// The planted-cycle graph of planted_cycle.h.
Instance MakeSparseInstance(int32_t n, int32_t degree, uint64_t seed) {
  Instance instance;
  instance.name =
      "sparse/n=" + std::to_string(n) + "/degree=" + std::to_string(degree);
  instance.n = n;
  instance.edges = graphopt_bench::PlantedCycleEdges(n, degree, seed);
  return instance;
}

// The budget family (budget_gadgets.h).
Instance MakeBudgetInstance(int32_t copies) {
  const graphopt_test::Instance gadgets =
      graphopt_test::CutBudgetGadgets(copies);
  Instance instance;
  instance.n = gadgets.n;
  instance.edges = gadgets.edges;
  instance.name = "budget/n=" + std::to_string(instance.n) + "/gadgets";
  return instance;
}

// The cycles the links form and their total cost.
void Describe(const Instance& instance, const std::vector<int32_t>& result,
              benchmark::State& state) {
  state.counters["n"] = instance.n;
  state.counters["edges"] = static_cast<double>(instance.edges.size());
  state.counters["solved"] = result.empty() ? 0 : 1;
  if (result.empty()) return;
  const int32_t n = instance.n;
  std::vector<int64_t> linkCost(n, INT64_MAX);
  for (const Edge& e : instance.edges) {
    if (result[e.leftNode] == e.rightNode) {
      linkCost[e.leftNode] = std::min<int64_t>(linkCost[e.leftNode], e.cost);
    }
  }
  const int64_t tour =
      std::accumulate(linkCost.begin(), linkCost.end(), int64_t{0});
  std::vector<bool> seen(n, false);
  int32_t cycles = 0;
  for (int32_t x = 0; x < n; ++x) {
    if (seen[x]) continue;
    ++cycles;
    for (int32_t y = x; !seen[y]; y = result[y]) seen[y] = true;
  }
  state.counters["cycles"] = cycles;
  state.counters["tour"] = static_cast<double>(tour);
  if (instance.optimum > 0) {
    state.counters["tour/optimum"] =
        static_cast<double>(tour) / static_cast<double>(instance.optimum);
  }
}

// Runs the solver on `instance` phase by phase, as
// MinimumWeightHamiltonianPath does, leaving its state in `run`, and adds
// its attempts and cuts to the counters.
void CountPhases(benchmark::State& state, const Instance& instance,
                 graphopt::HamiltonianPathState& run) {
  if (graphopt::StartHamiltonianPath(instance.n, instance.edges, run) &&
      run.currentMatchingCardinality < instance.n) {
    graphopt::EnterMainLoop(run);
    while (run.currentMatchingCardinality < instance.n) {
      const graphopt::AttemptOutcome outcome = graphopt::RunAttempt(run);
      if (outcome == graphopt::AttemptOutcome::kNoUntriedCandidate ||
          outcome == graphopt::AttemptOutcome::kOutOfRange) {
        break;
      }
    }
  }
  state.counters["attempts"] = run.attemptCount;
  state.counters["cuts"] = static_cast<double>(run.cuts.cycleBreakCount);
}

void Solve(benchmark::State& state, const Instance* instance) {
  std::vector<int32_t> result;
  for (auto _ : state) {
    result =
        graphopt::MinimumWeightHamiltonianPath(instance->n, instance->edges);
    benchmark::DoNotOptimize(result.data());
  }
  // the same call once more, followed phase by phase for its counts
  graphopt::HamiltonianPathState run;
  CountPhases(state, *instance, run);
  Describe(*instance, result, state);
}

using GraphExport = int32_t(int32_t, int32_t, const Edge*, int32_t*);

// One export call per iteration, as a host makes it.
void CallExport(benchmark::State& state, GraphExport* call,
                const Instance* instance) {
  std::vector<int32_t> result(static_cast<std::size_t>(instance->n));
  int32_t found = 0;
  for (auto _ : state) {
    found = call(instance->n, static_cast<int32_t>(instance->edges.size()),
                 instance->edges.data(), result.data());
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["n"] = instance->n;
  state.counters["edges"] = static_cast<double>(instance->edges.size());
  state.counters["solved"] = found;
}

// The path export, with the counts of the same call followed phase by phase.
void CallPathExport(benchmark::State& state, const Instance* instance) {
  CallExport(state, &HungarianMinimumWeightHamiltonianPath, instance);
  graphopt::HamiltonianPathState run;
  CountPhases(state, *instance, run);
  state.counters["budget"] = static_cast<double>(run.cuts.cycleBreakBudget);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path atspFolder =
      std::filesystem::path(GRAPHOPT_SOURCE_DIR) / "data" / "atsp";
  std::string baselinePath;
  std::vector<char*> remaining;
  for (int k = 0; k < argc; ++k) {
    constexpr const char* kFlag = "--atsp_dir=";
    constexpr const char* kBaselineFlag = "--baseline_library=";
    if (std::strncmp(argv[k], kFlag, std::strlen(kFlag)) == 0) {
      atspFolder = argv[k] + std::strlen(kFlag);
    } else if (std::strncmp(argv[k], kBaselineFlag,
                            std::strlen(kBaselineFlag)) == 0) {
      baselinePath = argv[k] + std::strlen(kBaselineFlag);
    } else {
      remaining.push_back(argv[k]);
    }
  }
  int remainingCount = static_cast<int>(remaining.size());
  benchmark::Initialize(&remainingCount, remaining.data());

  static std::vector<Instance> instances = ReadAtspInstances(atspFolder);
  if (instances.empty()) {
    std::fprintf(stderr, "hamiltonian_path_bench: no TSPLIB instances in %s\n",
                 atspFolder.string().c_str());
  }
  uint64_t seed = 1;
  for (const int32_t n : {1000, 10000}) {
    for (const int32_t degree : {8, 32}) {
      instances.push_back(MakeSparseInstance(n, degree, seed++));
    }
  }
  for (const Instance& instance : instances) {
    benchmark::RegisterBenchmark(instance.name.c_str(), Solve, &instance)
        ->Unit(benchmark::kMillisecond);
  }

  // the export families, each instance beside its peer, and the baseline's
  // path export on the same instances when it is given
  static std::vector<Instance> exportInstances;
  for (const int32_t n : {1000, 10000, 100000}) {
    Instance planted = MakeSparseInstance(n, 8, seed++);
    planted.name = "planted/n=" + std::to_string(n) + "/degree=8";
    exportInstances.push_back(std::move(planted));
  }
  for (const int32_t copies : {400, 1600, 3200}) {
    exportInstances.push_back(MakeBudgetInstance(copies));
    Instance planted = MakeSparseInstance(exportInstances.back().n, 8, seed++);
    planted.name =
        "budget/n=" + std::to_string(planted.n) + "/planted_degree=8";
    exportInstances.push_back(std::move(planted));
  }
  static std::unique_ptr<graphopt_test::LoadedLibrary> baseline;
  GraphExport* baselinePathExport = nullptr;
  if (!baselinePath.empty()) {
    baseline = std::make_unique<graphopt_test::LoadedLibrary>(baselinePath);
    baselinePathExport =
        baseline->Resolve<GraphExport>("HungarianMinimumWeightHamiltonianPath");
    if (baselinePathExport == nullptr) {
      std::fprintf(stderr, "hamiltonian_path_bench: no path export in %s: %s\n",
                   baselinePath.c_str(), baseline->error().c_str());
      return 1;
    }
  }
  for (const Instance& instance : exportInstances) {
    benchmark::RegisterBenchmark((instance.name + "/path_export").c_str(),
                                 CallPathExport, &instance)
        ->Unit(benchmark::kMillisecond);
    if (instance.name.rfind("planted/", 0) == 0) {
      benchmark::RegisterBenchmark(
          (instance.name + "/matching_export").c_str(), CallExport,
          &HungarianMinimumWeightPerfectMatching, &instance)
          ->Unit(benchmark::kMillisecond);
    }
    if (baselinePathExport != nullptr) {
      benchmark::RegisterBenchmark(
          ("before/" + instance.name + "/path_export").c_str(), CallExport,
          baselinePathExport, &instance)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
