// Potential successors on n x n constraint matrices of three shapes, with the
// time to read such a matrix once for scale.
//
//   build/bench/potential_successors/potential_successors_bench
//
// Shapes (nodes numbered in a random order, so the chains do not follow the
// numbering):
//   sparse_dag  every node has 3 constraints to random later nodes
//   chains      4 paths of n / 4 nodes each, no constraint between them
//   none        no constraint at all: n chains of one node, n (n - 1) marks
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "hamiltonian_path/potential_successors.h"

namespace {

enum Shape { kSparseDag, kChains, kNone };

std::vector<int32_t> MakeConstraints(Shape shape, int32_t n) {
  const std::size_t width = static_cast<std::size_t>(n);
  std::vector<int32_t> constraints(width * width, 0);
  std::mt19937 random(12345);
  std::vector<int32_t> order(n);  // order[k]: the node at place k
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  auto constrain = [&](int32_t a, int32_t b) {
    constraints[order[a] * width + order[b]] = 1;
  };
  switch (shape) {
    case kSparseDag:
      for (int32_t a = 0; a + 1 < n; ++a) {
        std::uniform_int_distribution<int32_t> later(a + 1, n - 1);
        for (int k = 0; k < 3; ++k) constrain(a, later(random));
      }
      break;
    case kChains: {
      const int32_t chainCount = 4;
      for (int32_t a = 0; a + chainCount < n; ++a) constrain(a, a + chainCount);
      break;
    }
    case kNone:
      break;
  }
  return constraints;
}

void BM_Successors(benchmark::State& state) {
  const Shape shape = static_cast<Shape>(state.range(0));
  const int32_t n = static_cast<int32_t>(state.range(1));
  const std::vector<int32_t> constraints = MakeConstraints(shape, n);
  std::vector<int32_t> successors(constraints.size());
  graphopt::SuccessorTrace trace;
  graphopt::IdentifyPotentialSuccessors(n, constraints.data(),
                                        successors.data(), &trace);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(successors.begin(), successors.end(), 0);
    state.ResumeTiming();
    graphopt::IdentifyPotentialSuccessors(n, constraints.data(),
                                          successors.data());
    benchmark::DoNotOptimize(successors.data());
    benchmark::ClobberMemory();
  }
  state.counters["chains"] = trace.chains.chainCount();
  state.counters["marks"] =
      static_cast<double>(std::count(successors.begin(), successors.end(), 1));
}

// one pass over the matrix, counting its nonzero entries
void BM_ReadMatrix(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(1));
  const std::vector<int32_t> constraints = MakeConstraints(kSparseDag, n);
  for (auto _ : state) {
    int64_t nonzero = 0;
    for (const int32_t entry : constraints) nonzero += entry != 0;
    benchmark::DoNotOptimize(nonzero);
  }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"shape", "n"});
  for (int shape : {kSparseDag, kChains, kNone}) {
    for (int n : {1000, 2000, 4000}) benchmark->Args({shape, n});
  }
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Successors)->Apply(Sizes);
BENCHMARK(BM_ReadMatrix)
    ->ArgNames({"", "n"})
    ->Args({0, 1000})
    ->Args({0, 2000})
    ->Args({0, 4000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
