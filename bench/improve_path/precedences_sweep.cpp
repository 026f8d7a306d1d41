// SPDX-License-Identifier: MIT
// ImproveHamiltonianPath on many planted sequencing instances of random
// parameters, through the export of libraries loaded by name, so that the
// share of instances that get an order reads as a rate of the family rather
// than of a few fixed cases. Seed s draws n log-uniform in 1000 .. 10000,
// the further arcs per node log-uniform in 2 .. 32 and the precedence pairs
// log-uniform in 1 .. 1000, then the instance as the families benchmark
// makes its precedences/ cases (bench/support/planted_cycle.h) from that
// seed. Every call passes no start, at GRAPHOPT_DEFAULT_EFFORT.
//
//   precedences_sweep --library=LABEL:FILE [--library=...] [--first=S]
//                     [--seeds=K]
//
// One line per instance and library: seed, n, extra, pairs, label, found
// (1 when the result is one path of edges keeping every pair), cost over
// the least-cost successor assignment of the first library, ms; then per
// library the instances found and the mean cost/bound over those that every
// library found.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphopt.h"
#include "path_check.h"
#include "path_library.h"
#include "planted_cycle.h"

namespace {

struct Library : graphopt_bench::PathLibrary {
  int64_t found = 0;
  double ratioSum = 0;  // over the instances every library found
};

// The cost of `successor`'s links, or -1 unless they form one path of edges
// ending at n - 1 that keeps every pair (bench/support/path_check.h).
int64_t PathCost(int32_t n, const std::vector<Edge>& edges,
                 const std::vector<int32_t>& pairs,
                 const std::vector<int32_t>& successor) {
  int64_t cost = 0;
  return graphopt_bench::CheckPath(n, edges, pairs, successor, cost) ? cost
                                                                    : -1;
}

int32_t LogUniform(std::mt19937_64& random, int32_t low, int32_t high) {
  std::uniform_real_distribution<double> unit(std::log(low),
                                              std::log(high + 1.0));
  const auto value = static_cast<int32_t>(std::exp(unit(random)));
  return std::min(high, std::max(low, value));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Library> libraries;
  uint64_t first = 1;
  int64_t seeds = 100;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg.rfind("--library=", 0) == 0) {
      const std::string value = arg.substr(10);
      const std::size_t colon = value.find(':');
      if (colon == std::string::npos) {
        std::fprintf(stderr, "--library=LABEL:FILE\n");
        return 2;
      }
      Library library;
      std::string error;
      if (!graphopt_bench::LoadPathLibrary(value.substr(0, colon),
                                           value.substr(colon + 1), library,
                                           error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
      }
      libraries.push_back(std::move(library));
    } else if (arg.rfind("--first=", 0) == 0) {
      first = std::strtoull(arg.c_str() + 8, nullptr, 10);
    } else if (arg.rfind("--seeds=", 0) == 0) {
      seeds = std::strtoll(arg.c_str() + 8, nullptr, 10);
    } else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (libraries.empty()) {
    std::fprintf(stderr, "give at least one --library=LABEL:FILE\n");
    return 2;
  }
  int64_t allFound = 0;
  for (uint64_t seed = first; seed < first + static_cast<uint64_t>(seeds);
       ++seed) {
    std::mt19937_64 random(seed * 0x9e3779b97f4a7c15ULL);
    const int32_t n = LogUniform(random, 1000, 10000);
    const int32_t extra = LogUniform(random, 2, 32);
    const int32_t pairs = LogUniform(random, 1, 1000);
    graphopt_bench::PlantedPath planted =
        graphopt_bench::PlantedPathEdges(n, extra, random());
    const std::vector<int32_t> precedences =
        graphopt_bench::PrecedencesAlong(planted.order, pairs, random());
    const std::vector<Edge>& edges = planted.edges;
    std::vector<int32_t> matched(static_cast<std::size_t>(n));
    int64_t bound = 0;
    if (libraries[0].match(n, static_cast<int32_t>(edges.size()), edges.data(),
                           matched.data()) == 1) {
      std::vector<int64_t> least(static_cast<std::size_t>(n), INT64_MAX);
      for (const Edge& e : edges) {
        if (e.leftNode != e.rightNode && e.rightNode == matched[e.leftNode]) {
          least[e.leftNode] = std::min<int64_t>(least[e.leftNode], e.cost);
        }
      }
      for (const int64_t c : least) bound += c == INT64_MAX ? 0 : c;
    }
    std::vector<double> ratios;
    for (Library& library : libraries) {
      std::vector<int32_t> successor(static_cast<std::size_t>(n), -1);
      const auto begin = std::chrono::steady_clock::now();
      const int32_t returned = library.improve(
          n, static_cast<int32_t>(edges.size()), edges.data(), pairs,
          precedences.data(), GRAPHOPT_DEFAULT_EFFORT, successor.data());
      const double ms = std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - begin)
                            .count();
      const int64_t cost =
          returned == 1 ? PathCost(n, edges, precedences, successor) : -1;
      const double ratio =
          cost >= 0 && bound > 0 ? static_cast<double>(cost) / bound : 0;
      if (cost >= 0) ++library.found;
      ratios.push_back(cost >= 0 ? ratio : -1);
      std::printf("%llu %d %d %d %s %d %.4f %.1f\n",
                  static_cast<unsigned long long>(seed), n, extra, pairs,
                  library.label.c_str(), cost >= 0 ? 1 : 0, ratio, ms);
      std::fflush(stdout);
    }
    bool every = true;
    for (const double r : ratios) every = every && r >= 0;
    if (every) {
      ++allFound;
      for (std::size_t k = 0; k < libraries.size(); ++k) {
        libraries[k].ratioSum += ratios[k];
      }
    }
  }
  for (const Library& library : libraries) {
    std::printf("# %s: found %lld of %lld, mean cost/bound %.4f over the %lld "
                "found by all\n",
                library.label.c_str(), static_cast<long long>(library.found),
                static_cast<long long>(seeds),
                allFound > 0 ? library.ratioSum / allFound : 0.0,
                static_cast<long long>(allFound));
  }
  return 0;
}
