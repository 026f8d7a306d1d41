// SPDX-License-Identifier: MIT
#include "dense_classes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>

namespace graphopt_bench {
namespace {

struct Point {
  double x = 0;
  double y = 0;
};

// Rounding to whole units can break the triangle inequality by one: points at 0, 1.4 and 2.8 on a
// line give legs of 1 and 1 but 3 end to end.
int32_t Distance(const Point& a, const Point& b) {
  return static_cast<int32_t>(std::lround(std::hypot(a.x - b.x, a.y - b.y)));
}

// Calls `cost` once per ordered pair, row by row. Uniform's callback draws from the generator, so
// changing this loop order changes its instances.
template <typename Cost>
std::vector<Edge> AllPairs(int32_t n, Cost cost) {
  std::vector<Edge> edges;
  edges.reserve(static_cast<std::size_t>(n) * (n - 1));
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      if (i != j) edges.push_back({i, j, cost(i, j)});
    }
  }
  return edges;
}

std::vector<Edge> Uniform(int32_t n, std::mt19937_64& random) {
  std::uniform_int_distribution<int32_t> cost(0, 1000000);
  return AllPairs(n, [&](int32_t, int32_t) { return cost(random); });
}

std::vector<Edge> FlowShop(int32_t n, std::mt19937_64& random) {
  constexpr int kMachines = 10;
  std::uniform_int_distribution<int32_t> time(1, 100);
  // finish[i][k]: when job i, started at 0 on the first machine, leaves
  // machine k without waiting
  std::vector<int32_t> finish(static_cast<std::size_t>(n) * kMachines);
  for (int32_t i = 0; i < n; ++i) {
    int32_t total = 0;
    for (int k = 0; k < kMachines; ++k) {
      // A running sum, so each job's finish times rise strictly from machine to machine.
      total += time(random);
      finish[static_cast<std::size_t>(i) * kMachines + k] = total;
    }
  }
  // j may start `delay` after i when on every machine k it starts there
  // (delay + finish[j][k - 1]) no earlier than i leaves it (finish[i][k])
  return AllPairs(n, [&](int32_t i, int32_t j) {
    const int32_t* a = &finish[static_cast<std::size_t>(i) * kMachines];
    const int32_t* b = &finish[static_cast<std::size_t>(j) * kMachines];
    // Machine 0 has no earlier finish to subtract: j waits until i leaves it. With three machines,
    // finishes 3, 5, 12 for i and 4, 6, 7 for j give max(3, 5 - 4, 12 - 6) = 6.
    int32_t delay = a[0];
    for (int k = 1; k < kMachines; ++k)
      delay = std::max(delay, a[k] - b[k - 1]);
    return delay;
  });
}

// Distance plus half the signed climb, so going up costs more than coming back: 30 across and 40
// up is 50 + 20 = 70, the return 50 - 20 = 30. The distance is at least the climb's size, so no
// cost is negative.
std::vector<Edge> Tilted(int32_t n, std::mt19937_64& random) {
  std::uniform_real_distribution<double> coordinate(0, 10000);
  std::vector<Point> points(n);
  // Braces evaluate left to right, which fixes that x is drawn before y.
  for (Point& p : points) p = {coordinate(random), coordinate(random)};
  return AllPairs(n, [&](int32_t i, int32_t j) {
    const double climb = points[j].y - points[i].y;
    return static_cast<int32_t>(std::lround(
        std::hypot(points[i].x - points[j].x, climb) + 0.5 * climb));
  });
}

std::vector<Edge> Clustered(int32_t n, std::mt19937_64& random) {
  // About half the square root of n, rounded down but at least 2: n = 1000 gives 15, n = 9 gives
  // 2.
  const int32_t clusters =
      std::max(2, static_cast<int32_t>(std::sqrt(static_cast<double>(n)) / 2));
  std::uniform_real_distribution<double> coordinate(0, 10000);
  std::uniform_int_distribution<int32_t> setUp(0, 2000);
  std::uniform_int_distribution<int32_t> which(0, clusters - 1);
  std::normal_distribution<double> spread(0, 300);
  std::vector<Point> centres(clusters);
  std::vector<int32_t> setUpCost(clusters);
  for (int32_t c = 0; c < clusters; ++c) {
    centres[c] = {coordinate(random), coordinate(random)};
    setUpCost[c] = setUp(random);
  }
  std::vector<Point> points(n);
  std::vector<int32_t> cluster(n);
  for (int32_t i = 0; i < n; ++i) {
    cluster[i] = which(random);
    points[i] = {centres[cluster[i]].x + spread(random),
                 centres[cluster[i]].y + spread(random)};
  }
  // The set-up charge belongs to the cluster entered, which makes costs asymmetric: at distance
  // 500 with charges 200 for i's cluster and 1500 for j's, i to j costs 2000 and j to i 700.
  return AllPairs(n, [&](int32_t i, int32_t j) {
    return Distance(points[i], points[j]) +
           (cluster[i] != cluster[j] ? setUpCost[cluster[j]] : 0);
  });
}

}  // namespace

std::string DenseClassName(DenseClass dense) {
  switch (dense) {
    case DenseClass::kUniform:
      return "uniform";
    case DenseClass::kFlowShop:
      return "flowshop";
    case DenseClass::kTilted:
      return "tilted";
    case DenseClass::kClustered:
      return "clustered";
  }
  return "unknown";
}

// The generator is seeded afresh per call, so equal arguments repeat the same edges within one
// build.
std::vector<Edge> DenseEdges(DenseClass dense, int32_t n, uint64_t seed) {
  std::mt19937_64 random(seed);
  switch (dense) {
    case DenseClass::kUniform:
      return Uniform(n, random);
    case DenseClass::kFlowShop:
      return FlowShop(n, random);
    case DenseClass::kTilted:
      return Tilted(n, random);
    case DenseClass::kClustered:
      return Clustered(n, random);
  }
  return {};
}

}  // namespace graphopt_bench
