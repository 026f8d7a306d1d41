// SPDX-License-Identifier: MIT
// ImproveHamiltonianPath, called as a host calls it, on three families in one
// run:
//   atsp/NAME    the TSPLIB asymmetric instances, started from the links of
//                HungarianMinimumWeightHamiltonianPath: tour cost / optimum
//                before, at effort 0 and at GRAPHOPT_DEFAULT_EFFORT;
//   sop/NAME     the TSPLIB sequential ordering instances as a host passes
//                them: every entry of the matrix as an edge, the closing
//                link from the last node to node 0 at cost 0, and the
//                precedences, started from the path export's links on the
//                same edges: feasible or not, cost / best known;
//   sparse/n=N   random directed graphs with a planted Hamiltonian cycle and
//                8 arcs per node: the improvement over the path export.
// The timed call is the improvement at the default effort (the time of the
// effort-0 call is a counter). At the end a summary table is printed.
//
//   improve_path_bench [--data_dir=DIR] [benchmark flags]
//
// DIR defaults to the project's data/ and holds atsp/ (with optima.tsv) and
// sop/ (with best_known.tsv).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphopt.h"
#include "path_check.h"
#include "planted_cycle.h"
#include "tsplib_matrix.h"

namespace {

struct Instance {
  std::string name;
  std::string family;  // atsp, sop or sparse
  int32_t n = 0;
  std::vector<Edge> edges;
  std::vector<int32_t> precedences;  // pairs (before, after)
  int64_t reference = 0;             // optimum or best known, 0 when unknown
  std::vector<int32_t> start;        // the path export's links, empty if none
  int64_t assignmentBound = 0;       // sparse: the least cost of any successor
                                     // assignment, a lower bound on every tour
};

struct Outcome {
  std::string family;
  int32_t n = 0;
  bool startValid = false;  // the path export gave one cycle of edges
                            // keeping the precedences
  int64_t startCost = 0;    // its cost (also when it breaks precedences)
  bool feasible0 = false;
  int64_t cost0 = 0;
  double ms0 = 0;
  bool feasible = false;
  int64_t cost = 0;
  double ms = 0;
  int64_t reference = 0;
  int64_t assignmentBound = 0;
};

std::map<std::string, Outcome>& Outcomes() {
  static std::map<std::string, Outcome> outcomes;
  return outcomes;
}

std::map<std::string, int64_t> ReadTable(const std::filesystem::path& path,
                                         int valueColumn) {
  std::map<std::string, int64_t> table;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<std::string> columns;
    for (std::string field; std::getline(fields, field, '\t');) {
      columns.push_back(field);
    }
    if (static_cast<int>(columns.size()) <= valueColumn) continue;
    try {
      table[columns[0]] = std::stoll(columns[valueColumn]);
    } catch (...) {
    }
  }
  return table;
}

std::vector<int32_t> PathExport(const Instance& instance) {
  std::vector<int32_t> successors(instance.n);
  if (HungarianMinimumWeightHamiltonianPath(
          instance.n, static_cast<int32_t>(instance.edges.size()),
          instance.edges.data(), successors.data()) != 1) {
    return {};
  }
  return successors;
}

std::vector<Instance> ReadAtsp(const std::filesystem::path& folder) {
  std::vector<Instance> instances;
  if (!std::filesystem::is_directory(folder)) return instances;
  const std::map<std::string, int64_t> optima =
      ReadTable(folder / "optima.tsv", 2);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".atsp") continue;
    Instance instance;
    graphopt_bench::TsplibMatrix matrix;
    if (!graphopt_bench::ReadTsplibMatrix(entry.path(), matrix)) continue;
    instance.family = "atsp";
    instance.name = "atsp/" + entry.path().stem().string();
    instance.n = matrix.n;
    instance.edges = graphopt_bench::MatrixEdges(matrix);
    const auto optimum = optima.find(entry.path().stem().string());
    if (optimum != optima.end()) instance.reference = optimum->second;
    instances.push_back(std::move(instance));
  }
  return instances;
}

// Entry -1 at row i, column j: node j comes before node i. The edges are the
// other entries at their matrix cost, and the closing link from the last node
// to node 0 at cost 0.
std::vector<Instance> ReadSop(const std::filesystem::path& folder) {
  std::vector<Instance> instances;
  if (!std::filesystem::is_directory(folder)) return instances;
  const std::map<std::string, int64_t> bestKnown =
      ReadTable(folder / "best_known.tsv", 2);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".sop") continue;
    Instance instance;
    graphopt_bench::TsplibMatrix matrix;
    if (!graphopt_bench::ReadTsplibMatrix(entry.path(), matrix)) continue;
    instance.family = "sop";
    instance.name = "sop/" + entry.path().stem().string();
    instance.n = matrix.n;
    const int32_t n = instance.n;
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < n; ++j) {
        if (i != j && matrix.At(i, j) == -1) {
          instance.precedences.push_back(j);
          instance.precedences.push_back(i);
        }
      }
    }
    // every entry as an edge: the improvement drops what the precedences
    // rule out itself
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < n; ++j) {
        const int64_t cost = matrix.At(i, j);
        if (i != j && cost >= 0) {
          instance.edges.push_back({i, j, static_cast<int32_t>(cost)});
        }
      }
    }
    instance.edges.push_back({n - 1, 0, 0});
    const auto known = bestKnown.find(entry.path().stem().string());
    if (known != bestKnown.end()) instance.reference = known->second;
    instances.push_back(std::move(instance));
  }
  return instances;
}

// The planted-cycle graph of planted_cycle.h with 8 arcs out of every node.
Instance MakeSparse(int32_t n, uint64_t seed) {
  constexpr int32_t kDegree = 8;
  Instance instance;
  instance.family = "sparse";
  instance.name = "sparse/n=" + std::to_string(n);
  instance.n = n;
  instance.edges = graphopt_bench::PlantedCycleEdges(n, kDegree, seed);
  return instance;
}

// The cost of the n links of `successors`, and whether they form one cycle
// of edges that keeps every precedence.
bool Evaluate(const Instance& instance, const std::vector<int32_t>& successors,
              int64_t& cost) {
  return graphopt_bench::CheckPath(instance.n, instance.edges,
                                   instance.precedences, successors, cost);
}

double Improve(const Instance& instance, int32_t effort,
               std::vector<int32_t>& successors, int32_t& returned) {
  successors = instance.start;
  if (successors.empty()) successors.assign(instance.n, -1);
  const auto begin = std::chrono::steady_clock::now();
  returned = ImproveHamiltonianPath(
      instance.n, static_cast<int32_t>(instance.edges.size()),
      instance.edges.data(),
      static_cast<int32_t>(instance.precedences.size() / 2),
      instance.precedences.data(), effort, successors.data());
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - begin).count();
}

void Run(benchmark::State& state, const Instance* instance) {
  std::vector<int32_t> successors;
  int32_t returned = 0;
  for (auto _ : state) {
    successors = instance->start;
    if (successors.empty()) successors.assign(instance->n, -1);
    returned = ImproveHamiltonianPath(
        instance->n, static_cast<int32_t>(instance->edges.size()),
        instance->edges.data(),
        static_cast<int32_t>(instance->precedences.size() / 2),
        instance->precedences.data(), GRAPHOPT_DEFAULT_EFFORT,
        successors.data());
    benchmark::DoNotOptimize(successors.data());
  }
  Outcome outcome;
  outcome.family = instance->family;
  outcome.n = instance->n;
  outcome.reference = instance->reference;
  outcome.assignmentBound = instance->assignmentBound;
  if (!instance->start.empty()) {
    outcome.startValid =
        Evaluate(*instance, instance->start, outcome.startCost);
  }
  std::vector<int32_t> result;
  int32_t returned0 = 0;
  outcome.ms0 = Improve(*instance, 0, result, returned0);
  outcome.feasible0 =
      returned0 == 1 && Evaluate(*instance, result, outcome.cost0);
  outcome.ms = Improve(*instance, GRAPHOPT_DEFAULT_EFFORT, result, returned);
  outcome.feasible = returned == 1 && Evaluate(*instance, result, outcome.cost);
  Outcomes()[instance->name] = outcome;

  state.counters["n"] = instance->n;
  state.counters["feasible"] = outcome.feasible ? 1 : 0;
  state.counters["start"] = static_cast<double>(outcome.startCost);
  state.counters["effort0"] = static_cast<double>(outcome.cost0);
  state.counters["cost"] = static_cast<double>(outcome.cost);
  state.counters["effort0_ms"] = outcome.ms0;
  if (instance->reference > 0) {
    state.counters["cost/reference"] = static_cast<double>(outcome.cost) /
                                       static_cast<double>(instance->reference);
  }
}

std::string Ratio(int64_t cost, int64_t reference) {
  if (reference <= 0) return "—";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f",
                static_cast<double>(cost) / static_cast<double>(reference));
  return text;
}

void PrintSummary(const std::vector<Instance>& instances) {
  std::printf(
      "\n| instance | n | path export | / ref | effort 0 | / ref | ms | "
      "effort %d | / ref | ms | feasible |\n",
      static_cast<int>(GRAPHOPT_DEFAULT_EFFORT));
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
  std::map<std::string, std::vector<double>> ratios;
  std::map<std::string, double> worstMs;
  std::map<std::string, int> infeasible;
  for (const Instance& instance : instances) {
    const auto found = Outcomes().find(instance.name);
    if (found == Outcomes().end()) continue;
    const Outcome& o = found->second;
    std::printf(
        "| %s | %d | %lld%s | %s | %lld | %s | %.2f | %lld | %s | %.2f | %s "
        "|\n",
        instance.name.c_str(), o.n, static_cast<long long>(o.startCost),
        o.startValid ? "" : " (invalid)",
        Ratio(o.startCost, o.reference).c_str(),
        static_cast<long long>(o.cost0), Ratio(o.cost0, o.reference).c_str(),
        o.ms0, static_cast<long long>(o.cost),
        Ratio(o.cost, o.reference).c_str(), o.ms, o.feasible ? "yes" : "no");
    worstMs[o.family] = std::max(worstMs[o.family], o.ms);
    if (!o.feasible) ++infeasible[o.family];
    if (o.family == "sparse" && o.startCost > 0) {
      ratios[o.family].push_back(static_cast<double>(o.cost) /
                                 static_cast<double>(o.startCost));
    } else if (o.reference > 0) {
      ratios[o.family].push_back(static_cast<double>(o.cost) /
                                 static_cast<double>(o.reference));
    }
  }
  std::printf(
      "\n| sparse | path export | effort 0 | effort %d | cheaper | "
      "assignment bound | path export above the bound |\n",
      static_cast<int>(GRAPHOPT_DEFAULT_EFFORT));
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  for (const Instance& instance : instances) {
    const auto found = Outcomes().find(instance.name);
    if (found == Outcomes().end() || found->second.family != "sparse") continue;
    const Outcome& o = found->second;
    std::printf("| %s | %lld | %lld | %lld | %.3f %% | %lld | %.3f %% |\n",
                instance.name.c_str(), static_cast<long long>(o.startCost),
                static_cast<long long>(o.cost0), static_cast<long long>(o.cost),
                100.0 * static_cast<double>(o.startCost - o.cost) /
                    static_cast<double>(o.startCost),
                static_cast<long long>(o.assignmentBound),
                100.0 * static_cast<double>(o.startCost - o.assignmentBound) /
                    static_cast<double>(o.startCost));
  }
  std::printf(
      "\n| family | instances | mean | worst | slowest call (ms) | infeasible "
      "|\n");
  std::printf("|---|---:|---:|---:|---:|---:|\n");
  for (const auto& [family, values] : ratios) {
    double sum = 0;
    double worst = 0;
    for (const double v : values) {
      sum += v;
      worst = std::max(worst, v);
    }
    std::printf("| %s | %zu | %.4f | %.4f | %.2f | %d |\n", family.c_str(),
                values.size(), sum / static_cast<double>(values.size()), worst,
                worstMs[family], infeasible[family]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dataFolder =
      std::filesystem::path(GRAPHOPT_SOURCE_DIR) / "data";
  std::vector<char*> remaining;
  for (int k = 0; k < argc; ++k) {
    constexpr const char* kFlag = "--data_dir=";
    if (std::strncmp(argv[k], kFlag, std::strlen(kFlag)) == 0) {
      dataFolder = argv[k] + std::strlen(kFlag);
    } else {
      remaining.push_back(argv[k]);
    }
  }
  int remainingCount = static_cast<int>(remaining.size());
  benchmark::Initialize(&remainingCount, remaining.data());

  static std::vector<Instance> instances;
  for (std::vector<Instance> family :
       {ReadAtsp(dataFolder / "atsp"), ReadSop(dataFolder / "sop")}) {
    std::sort(family.begin(), family.end(),
              [](const Instance& a, const Instance& b) {
                return a.n != b.n ? a.n < b.n : a.name < b.name;
              });
    instances.insert(instances.end(), family.begin(), family.end());
  }
  if (instances.empty()) {
    std::fprintf(stderr, "improve_path_bench: no TSPLIB instances in %s\n",
                 dataFolder.string().c_str());
  }
  uint64_t seed = 1;
  for (const int32_t n : {1000, 10000, 100000}) {
    instances.push_back(MakeSparse(n, seed++));
  }
  for (Instance& instance : instances) {
    instance.start = PathExport(instance);
    if (instance.family == "sparse") {
      std::vector<int32_t> matched(instance.n);
      if (HungarianMinimumWeightPerfectMatching(
              instance.n, static_cast<int32_t>(instance.edges.size()),
              instance.edges.data(), matched.data()) == 1) {
        Evaluate(instance, matched, instance.assignmentBound);
      }
    }
  }
  for (const Instance& instance : instances) {
    auto* registered =
        benchmark::RegisterBenchmark(instance.name.c_str(), Run, &instance);
    registered->Unit(benchmark::kMillisecond);
    if (instance.n >= 10000) registered->Iterations(1);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary(instances);
  return 0;
}
