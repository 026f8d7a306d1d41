// SPDX-License-Identifier: MIT
// Potential successors on n x n constraint matrices of the DAG families, in
// one run: this build's routine, the baseline library's export (loaded from
// its file, when --baseline=FILE names one), the exact relation by a
// bit-parallel closure (the peer, exact_successors.cpp), and one read of the
// matrix for scale.
//
//   potential_successors_bench [--baseline=FILE] [benchmark flags]
//
// Families (nodes numbered in a random order, so that neither the chains nor
// the order follow the numbering):
//   none          no constraint: n chains of one node, n (n - 1) marks
//   random/p=P    every pair of the order constrained with probability P
//   one_chain     one path through all nodes
//   eight_chains  eight disjoint paths of n / 8 nodes
//   total_order   every pair of the order constrained
//
// Before timing, the benchmark checks that this build marks exactly as the
// baseline (counter same_as_baseline = 1) and marks every pair the peer marks
// (counter missed = 0); "extra" counts the pairs it marks beyond the exact
// relation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include "exact_successors.h"
#include "potential_successors/potential_successors.h"
#include "potential_successors/potential_successors_state.h"

namespace {

using Export = void(int32_t, const int32_t*, int32_t*);

struct Family {
  std::string name;
  double density = 0;  // random/p=P
  int32_t paths = 0;   // one_chain, eight_chains
  bool total = false;  // total_order
};

std::vector<int32_t> MakeConstraints(const Family& family, int32_t n) {
  const std::size_t width = static_cast<std::size_t>(n);
  std::vector<int32_t> constraints(width * width, 0);
  std::mt19937 random(12345);
  std::vector<int32_t> order(n);  // order[a]: the node at place a
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  auto constrain = [&](int32_t a, int32_t b) {
    constraints[order[a] * width + order[b]] = 1;
  };
  if (family.total) {
    for (int32_t a = 0; a < n; ++a) {
      for (int32_t b = a + 1; b < n; ++b) constrain(a, b);
    }
  }
  if (family.density > 0) {
    // the gaps between constrained pairs of a row are geometric
    std::geometric_distribution<int32_t> gap(family.density);
    for (int32_t a = 0; a < n; ++a) {
      for (int64_t b = a + 1 + static_cast<int64_t>(gap(random)); b < n;
           b += 1 + gap(random)) {
        constrain(a, static_cast<int32_t>(b));
      }
    }
  }
  for (int32_t a = family.paths; a < n && family.paths > 0; ++a) {
    constrain(a - family.paths, a);
  }
  return constraints;
}

// The matrix of the family last asked for, kept while its benchmarks run.
const std::vector<int32_t>& ConstraintsOf(const Family& family, int32_t n) {
  static std::string key;
  static std::vector<int32_t> constraints;
  const std::string wanted = family.name + "/" + std::to_string(n);
  if (key != wanted) {
    constraints.clear();
    constraints.shrink_to_fit();
    constraints = MakeConstraints(family, n);
    key = wanted;
  }
  return constraints;
}

std::vector<int32_t> Run(Export* routine, int32_t n,
                         const std::vector<int32_t>& constraints) {
  std::vector<int32_t> successors(constraints.size(), 0);
  routine(n, constraints.data(), successors.data());
  return successors;
}

// Times one call of `routine` per iteration on a zeroed output buffer.
void Time(benchmark::State& state, Export* routine, int32_t n,
          const std::vector<int32_t>& constraints) {
  std::vector<int32_t> successors(constraints.size(), 0);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(successors.begin(), successors.end(), 0);
    state.ResumeTiming();
    routine(n, constraints.data(), successors.data());
    benchmark::DoNotOptimize(successors.data());
    benchmark::ClobberMemory();
  }
  state.counters["marks"] =
      static_cast<double>(std::count(successors.begin(), successors.end(), 1));
}

Export* baseline = nullptr;

void ThisBuild(benchmark::State& state, const Family& family, int32_t n) {
  const std::vector<int32_t>& constraints = ConstraintsOf(family, n);
  Time(state, &graphopt::IdentifyPotentialSuccessors, n, constraints);
  state.counters["chains"] =
      graphopt::ComputeSuccessorState(n, constraints.data())
          .chains.chainCount();
}

void Baseline(benchmark::State& state, const Family& family, int32_t n) {
  const std::vector<int32_t>& constraints = ConstraintsOf(family, n);
  const bool same = Run(baseline, n, constraints) ==
                    Run(&graphopt::IdentifyPotentialSuccessors, n, constraints);
  Time(state, baseline, n, constraints);
  state.counters["same_as_baseline"] = same ? 1 : 0;
}

void Exact(benchmark::State& state, const Family& family, int32_t n) {
  const std::vector<int32_t>& constraints = ConstraintsOf(family, n);
  const std::vector<int32_t> exact =
      Run(&graphopt_bench::ExactSuccessors, n, constraints);
  const std::vector<int32_t> ours =
      Run(&graphopt::IdentifyPotentialSuccessors, n, constraints);
  double missed = 0, extra = 0;
  for (std::size_t k = 0; k < exact.size(); ++k) {
    missed += exact[k] == 1 && ours[k] != 1;
    extra += exact[k] != 1 && ours[k] == 1;
  }
  Time(state, &graphopt_bench::ExactSuccessors, n, constraints);
  state.counters["missed"] = missed;
  state.counters["extra"] = extra;
}

// one pass over the matrix, counting its nonzero entries
void ReadMatrix(benchmark::State& state, const Family& family, int32_t n) {
  const std::vector<int32_t>& constraints = ConstraintsOf(family, n);
  for (auto _ : state) {
    int64_t nonzero = 0;
    for (const int32_t entry : constraints) nonzero += entry != 0;
    benchmark::DoNotOptimize(nonzero);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> remaining;
  std::string baselinePath;
  for (int k = 0; k < argc; ++k) {
    constexpr const char* kFlag = "--baseline=";
    if (std::strncmp(argv[k], kFlag, std::strlen(kFlag)) == 0) {
      baselinePath = argv[k] + std::strlen(kFlag);
    } else {
      remaining.push_back(argv[k]);
    }
  }
  int remainingCount = static_cast<int>(remaining.size());
  benchmark::Initialize(&remainingCount, remaining.data());

#if !defined(_WIN32)
  if (!baselinePath.empty()) {
    void* library = dlopen(baselinePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      std::fprintf(stderr, "cannot load %s: %s\n", baselinePath.c_str(),
                   dlerror());
      return 2;
    }
    baseline = reinterpret_cast<Export*>(dlsym(
        library, "IdentifyPotentialSuccessorsFromTopologicalConstraints"));
    if (baseline == nullptr) {
      std::fprintf(stderr, "%s has no potential successors export\n",
                   baselinePath.c_str());
      return 2;
    }
  }
#endif

  std::vector<Family> families{{"none"}};
  for (double p : {0.001, 0.005, 0.01, 0.05}) {
    char name[32];
    std::snprintf(name, sizeof name, "random/p=%g", p);
    families.push_back({name, p});
  }
  families.push_back({"one_chain", 0, 1});
  families.push_back({"eight_chains", 0, 8});
  families.push_back({"total_order", 0, 0, true});

  for (int32_t n : {4000, 8000}) {
    for (const Family& family : families) {
      const std::string prefix = family.name + "/n=" + std::to_string(n) + "/";
      auto add = [&](const char* what, auto function) {
        benchmark::RegisterBenchmark((prefix + what).c_str(), function, family,
                                     n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      };
      add("this_build", ThisBuild);
      if (baseline != nullptr) add("baseline", Baseline);
      add("exact_peer", Exact);
      add("read_matrix", ReadMatrix);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
